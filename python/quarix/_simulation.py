"""ODE models (compiled, host functions or Python callables) and block-diagram models."""

import json
import os
from collections import namedtuple

import numpy as np

from ._error import issue_warnings
from ._quarix import _run_model, _simulate_python_model, _usual_options, call

SimulationResult = namedtuple("SimulationResult", ["t", "y", "x", "failed"])
SimulationResult.__doc__ = """What quarix.simulate returns.

t (m,) the time grid; y (m, ny * nsets) and x (m, nx * nsets) the outputs and states recorded at
each time, set after set (the columns of qx simulate's CSV); failed (nsets,) bool, the sets whose
values turned infinite or NaN (frozen from then on)."""

def _data_matrix(t, u):
    t = np.asarray(t, dtype=float).reshape(-1)
    columns = [t]
    if u is not None:
        u = np.asarray(u, dtype=float)
        u = u.reshape(len(t), -1) if u.ndim < 2 else u
        columns.extend(u.T)
    return np.asfortranarray(np.column_stack(columns))


def _initial_states(x0):
    if x0 is None:
        return np.zeros((0, 0))
    x0 = np.asarray(x0, dtype=float)
    return x0.reshape(-1, 1) if x0.ndim < 2 else x0


def _parameter_cell(params):
    """The np x nsets cell of a list of parameters (each one value per set) or a matrix."""
    if params is None:
        return np.empty((0, 0), dtype=object)
    if isinstance(params, np.ndarray) and params.dtype != object:
        matrix = params.reshape(-1, 1) if params.ndim < 2 else params
        cell = np.empty(matrix.shape, dtype=object)
        cell[...] = matrix.astype(float).tolist()
        return cell
    rows = [list(p) if np.ndim(p) > 0 and not isinstance(p, str) else [p] for p in params]
    cell = np.empty((len(rows), len(rows[0]) if rows else 0), dtype=object)
    for i, row in enumerate(rows):
        for s, value in enumerate(row):
            cell[i, s] = value
    return cell


def simulate(model, solver="ode45", t=None, u=None, x0=None, params=None, options=None, aux=None):
    """Simulates an ODE model with odestepper over the time grid t.

    model: the name of a compiled model (<name>.voka64 on the search path) or host function, or
    a Python callable called as a compiled model is, per set:
        dx, y = model(t, x, u, p1, ..., pn, aux)
    (t a float, x the set's states and u the inputs at t as 1-D arrays, each p the set's value
    of one parameter, aux None when not given). u: m x nu inputs sampled at t. x0: nx states,
    or nx x nsets. params: a list of the n parameters, each with one value per set, or an
    n x nsets matrix. options: odestepper option fields that replace qx simulate's defaults.
    Returns a SimulationResult.
    """
    if t is None:
        raise TypeError("simulate needs the time grid t")
    fields = _usual_options()
    fields.update(options or {})
    fields["Solver"] = solver
    data = _data_matrix(t, u)
    auxiliary = [] if aux is None else list(aux) if isinstance(aux, (list, tuple)) else [aux]
    inputs = (_initial_states(x0), fields, data, _parameter_cell(params), auxiliary)
    if callable(model):
        all_sets = bool(fields.get("Vectorized", False))
        y, x, failed = _simulate_python_model(model, all_sets, aux is not None, "", *inputs)
    else:
        y, x, failed = call("odestepper", model, *inputs, nargout=3)
    return SimulationResult(data[:, 0], y, x, failed.reshape(-1))


class _HostValues:
    """Stands each value JSON cannot hold (an array, a Value) for a {"$quarix": index} mark."""

    def __init__(self):
        self.values = []

    def __call__(self, value):
        self.values.append(value)
        return {"$quarix": len(self.values) - 1}


def sim(model):
    """Runs a block-diagram model: a JSON file's path, or a dict of the same form (whose
    parameter values may also be numpy arrays). Returns a dict of what each Recorder recorded;
    the blocks' warnings are issued as HostWarning."""
    if isinstance(model, dict):
        values = _HostValues()
        text = json.dumps(model, default=values)
        held = values.values
    else:
        with open(os.fspath(model), encoding="utf-8") as file:
            text = file.read()
        held = []
    recordings, issued = _run_model(text, held)
    issue_warnings(issued)
    return recordings
