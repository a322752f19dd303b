"""The Python face against its peers, in one run, interleaved, after a warm-up; each row reports
the median and the minimum of its repeats.

    PYTHONPATH=build/python python3 bench/python/python_bench.py [--quick]

- bayerfill on 4096 x 3072 uint8: quarix.bayerfill on a Fortran-ordered array (lent, result
  viewed) against the same host call made from C++ in this process (goal: at most 1.1x), and
  OpenCV's cvtColor for scale.
- Reader: a 1920 x 1080 H.264 file decoded whole into row-major H x W x 3 frames, quarix.media.Reader
  against PyAV's to_ndarray("rgb24") (goal: at least PyAV's frames per second).
- simulate: 1000 Van der Pol sets, ode45 at RelTol 1e-6, a Python model through quarix.simulate
  (called per set, and numpy-vectorised over all sets with the Vectorized option) against
  SciPy's solve_ivp on the stacked system with a numpy-vectorised function.
"""

import ctypes
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import quarix

QUICK = "--quick" in sys.argv
REPEATS = 3 if QUICK else 9


def interleaved(contenders, repeats=REPEATS):
    """Runs each contender once to warm up, then in turn `repeats` times; seconds per run."""
    for run in contenders.values():
        run()
    times = {name: [] for name in contenders}
    for _ in range(repeats):
        for name, run in contenders.items():
            times[name].append(run())
    return times


def timed(work):
    def run():
        start = time.perf_counter()
        work()
        return time.perf_counter() - start
    return run


def report(title, times, unit=1e3, suffix="ms", reference=None):
    print(f"\n{title}")
    base = statistics.median(times[reference]) if reference else None
    for name, values in times.items():
        median = statistics.median(values)
        ratio = f"  {median / base:.2f}x {reference}" if base and name != reference else ""
        print(f"  {name:34s} median {median * unit:9.2f} {suffix}  min {min(values) * unit:9.2f} "
              f"{suffix}{ratio}")


def bench_bayerfill():
    raw = np.asfortranarray(np.random.default_rng(0).integers(0, 256, (3072, 4096), dtype=np.uint8))
    peer = ctypes.CDLL(str(pathlib.Path(quarix.__file__).parent.parent / "python_bench_peer.so"))
    peer.timedBayerfillCall.restype = ctypes.c_double
    peer.timedBayerfillCall.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_size_t]
    contenders = {
        "quarix.bayerfill (Python)": timed(lambda: quarix.bayerfill(raw, "grbg")),
        "host call from C++": lambda: peer.timedBayerfillCall(raw.ctypes.data, *raw.shape),
    }
    try:
        import cv2
        c_raw = np.ascontiguousarray(raw)
        contenders["OpenCV cvtColor BayerGR2RGB"] = timed(
            lambda: cv2.cvtColor(c_raw, cv2.COLOR_BayerGR2RGB))
    except ImportError:
        pass
    # Milliseconds a call: many repeats, so that a busy machine shows in the spread, not the median.
    report("bayerfill 4096 x 3072 uint8", interleaved(contenders, 5 * REPEATS),
           reference="host call from C++")


def hd_clip(folder, frames):
    path = os.path.join(folder, "hd.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size=1920x1080:rate=30:duration={frames / 30}", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", path], check=True)
    return path


def bench_reader(folder):
    import av
    frames = 60 if QUICK else 150
    path = hd_clip(folder, frames)

    def quarix_frames():
        with quarix.media.Reader(path, layout="rows", audio=False) as reader:
            return sum(1 for frame in reader)

    def pyav_frames(thread_type=None):
        with av.open(path) as container:
            stream = container.streams.video[0]
            if thread_type:
                stream.thread_type = thread_type
            return sum(1 for frame in container.decode(stream)
                       if frame.to_ndarray(format="rgb24") is not None)

    assert quarix_frames() == pyav_frames() == pyav_frames("AUTO") == frames
    times = interleaved({"quarix.media.Reader rows": timed(quarix_frames),
                         "PyAV to_ndarray('rgb24')": timed(pyav_frames),
                         "PyAV, frame threads (AUTO)": timed(lambda: pyav_frames("AUTO"))},
                        max(3, REPEATS // 2))
    fps = {name: [frames / t for t in values] for name, values in times.items()}
    print(f"\nReader: {frames} frames of 1920 x 1080 H.264 into row-major rgb24 arrays")
    for name, values in fps.items():
        print(f"  {name:34s} median {statistics.median(values):7.1f} fps  "
              f"max {max(values):7.1f} fps")
    for peer in ("PyAV to_ndarray('rgb24')", "PyAV, frame threads (AUTO)"):
        ratio = statistics.median(fps["quarix.media.Reader rows"]) / statistics.median(fps[peer])
        print(f"  quarix / {peer} throughput: {ratio:.2f}")


def van_der_pol(t, x, u, mu, aux):
    return (x[1], mu * (1 - x[0] * x[0]) * x[1] - x[0]), (x[0],)


def van_der_pol_all_sets(t, x, u, mu, aux):
    """The same model for every set at once: x is 2 x nsets, mu 1 x nsets."""
    x1, x2 = x[0], x[1]
    return np.vstack((x2, mu[0] * (1 - x1 * x1) * x2 - x1)), x1[np.newaxis, :]


def bench_simulate():
    from scipy.integrate import solve_ivp
    sets = 200 if QUICK else 1000
    mus = np.linspace(0.5, 2.0, sets)
    t = np.linspace(0, 10, 101)

    def stacked(t, x):  # all sets at once, numpy-vectorised
        x1, x2 = x[0::2], x[1::2]
        dx = np.empty_like(x)
        dx[0::2] = x2
        dx[1::2] = mus * (1 - x1 * x1) * x2 - x1
        return dx

    x0 = np.tile([2.0, 0.0], sets)
    times = interleaved({
        "quarix.simulate, Python model": timed(lambda: quarix.simulate(
            van_der_pol, "ode45", t=t, x0=[2.0, 0.0], params=[mus],
            options={"RelTol": 1e-6, "AbsTol": 1e-6})),
        "quarix.simulate, vectorised Python model": timed(lambda: quarix.simulate(
            van_der_pol_all_sets, "ode45", t=t, x0=[2.0, 0.0], params=[mus],
            options={"RelTol": 1e-6, "AbsTol": 1e-6, "Vectorized": True})),
        "SciPy solve_ivp RK45, stacked": timed(lambda: solve_ivp(
            stacked, (0, 10), x0, t_eval=t, rtol=1e-6, atol=1e-6)),
    }, 3)
    report(f"simulate: {sets} Van der Pol sets, ode45 RelTol 1e-6", times, unit=1, suffix="s",
           reference="SciPy solve_ivp RK45, stacked")


if __name__ == "__main__":
    bench_bayerfill()
    with tempfile.TemporaryDirectory() as folder:
        bench_reader(folder)
    bench_simulate()
