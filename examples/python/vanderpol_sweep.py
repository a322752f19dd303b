"""A 1000-set parameter sweep of Van der Pol's oscillator, written as a Python function and
simulated by odestepper in one call; plots every set's x1(t) and the limit cycle's amplitude.

    PYTHONPATH=build/python python3 examples/python/vanderpol_sweep.py [OUTDIR]
"""

import os
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.collections import LineCollection

import quarix


def van_der_pol(t, x, u, mu, aux):
    """x1' = x2, x2' = mu (1 - x1^2) x2 - x1; the output is x1."""
    return (x[1], mu * (1 - x[0] * x[0]) * x[1] - x[0]), (x[0],)


def main(outdir):
    mus = np.linspace(0.1, 3.0, 1000)
    t = np.linspace(0.0, 10.0, 201)
    start = time.perf_counter()
    result = quarix.simulate(van_der_pol, "ode45", t=t, x0=[2.0, 0.0], params=[mus],
                             options={"RelTol": 1e-4, "AbsTol": 1e-6})
    elapsed = time.perf_counter() - start
    x1 = result.x[:, 0::2]  # set after set: x1, x2 of set 1, then of set 2, ...

    figure, (sweep, amplitude) = plt.subplots(1, 2, figsize=(12, 4.5))
    lines = LineCollection([np.column_stack([t, x1[:, s]]) for s in range(len(mus))],
                           array=mus, cmap="viridis", linewidths=0.4)
    sweep.add_collection(lines)
    sweep.autoscale()
    sweep.set(xlabel="t", ylabel="x1", title=f"{len(mus)} sets of Van der Pol, ode45")
    figure.colorbar(lines, ax=sweep, label="mu")
    amplitude.plot(mus, np.abs(x1[t > 5]).max(axis=0))
    amplitude.set(xlabel="mu", ylabel="max |x1| for t > 5", title="Limit-cycle amplitude")
    figure.suptitle(f"quarix.simulate with a Python model: {elapsed:.1f} s")
    figure.tight_layout()
    path = os.path.join(outdir, "vanderpol_sweep.png")
    figure.savefig(path, dpi=100)
    print(f"vanderpol_sweep: {len(mus)} sets in {elapsed:.2f} s, "
          f"{int(result.failed.sum())} failed; picture {path}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
