"""quarix.simulate: compiled models and Python callables through odestepper, against SciPy."""

import numpy as np
import pytest
from scipy.integrate import solve_ivp

import quarix

T = np.linspace(0.0, 4.0, 41)
MUS = [0.5, 1.0, 2.0]


def van_der_pol(t, x, u, mu, aux):
    return [x[1], mu * (1 - x[0] ** 2) * x[1] - x[0]], [x[0]]


def scipy_van_der_pol(mu):
    solution = solve_ivp(lambda t, x: van_der_pol(t, x, None, mu, None)[0], (T[0], T[-1]),
                         [2.0, 0.0], t_eval=T, rtol=1e-11, atol=1e-12)
    return solution.y.T


@pytest.mark.parametrize("solver, tolerance", [("ode45", 1e-6), ("ode15s", 1e-4),
                                               ("ode113", 1e-5), ("ode4", 1e-4)])
def test_a_python_model_agrees_with_scipy(solver, tolerance):
    result = quarix.simulate(van_der_pol, solver, t=T, x0=[2.0, 0.0], params=[MUS],
                             options={"RelTol": 1e-9, "AbsTol": 1e-10, "FixedStep": 0.001})
    assert result.x.shape == (len(T), 2 * len(MUS)) and result.y.shape == (len(T), len(MUS))
    assert not result.failed.any()
    np.testing.assert_array_equal(result.t, T)
    for s, mu in enumerate(MUS):
        np.testing.assert_allclose(result.x[:, 2 * s:2 * s + 2], scipy_van_der_pol(mu),
                                   atol=tolerance)


def van_der_pol_all_sets(t, x, u, mu, aux):
    x1, x2 = x[0], x[1]
    return np.vstack((x2, mu[0] * (1 - x1 ** 2) * x2 - x1)), x1[np.newaxis, :]


def test_a_vectorised_python_model_gives_the_per_set_results_in_one_call_per_evaluation():
    calls = []

    def counted(t, x, u, mu, aux):
        calls.append(x.shape)
        return van_der_pol_all_sets(t, x, u, mu, aux)

    per_set = quarix.simulate(van_der_pol, "ode45", t=T, x0=[2.0, 0.0], params=[MUS])
    vectorised = quarix.simulate(counted, "ode45", t=T, x0=[2.0, 0.0], params=[MUS],
                                 options={"Vectorized": True})
    assert set(calls) == {(2, len(MUS))}
    np.testing.assert_allclose(vectorised.x, per_set.x, rtol=1e-12, atol=1e-14)
    np.testing.assert_allclose(vectorised.y, per_set.y, rtol=1e-12, atol=1e-14)


def damped_oscillator(t, x, u, stiffness, damping, aux):
    return [x[1], -stiffness * x[0] - damping * x[1] + u[0]], [x[0]]


def test_a_python_model_gives_the_compiled_models_results():
    force = np.sin(T)[:, None]
    runs = [quarix.simulate(model, "ode45", t=T, u=force, x0=[1.0, 0.0],
                            params=[[4.0, 9.0], [0.5, 1.0]])
            for model in (damped_oscillator, "damped_oscillator")]
    np.testing.assert_array_equal(runs[0].x, runs[1].x)
    np.testing.assert_array_equal(runs[0].y, runs[1].y)


@pytest.mark.parametrize("params", [
    [MUS],                              # one parameter, a value per set
    np.array([MUS]),                    # the 1 x nsets matrix
    np.array([MUS], order="F"),
])
def test_parameter_forms_give_the_same_sets(params):
    reference = quarix.simulate(van_der_pol, "ode45", t=T, x0=[2.0, 0.0], params=[MUS])
    result = quarix.simulate(van_der_pol, "ode45", t=T, x0=[2.0, 0.0], params=params)
    np.testing.assert_array_equal(result.x, reference.x)


def test_the_model_sees_inputs_parameters_and_aux_as_the_protocol_passes_them():
    seen = []

    def model(t, x, u, gain, offset, aux):
        seen.append((t, x.copy(), u.copy(), gain, offset, aux))
        return [gain * u[0] + offset], [x[0], u[1]]

    u = np.column_stack([np.ones_like(T), T])
    result = quarix.simulate(model, "ode1", t=T, u=u, x0=[0.0], params=[[2.0], [1.0]],
                             aux=["note", 5])
    t, x, inputs, gain, offset, aux = seen[0]
    assert isinstance(t, float) and x.shape == (1,) and inputs.shape == (2,)
    assert (gain, offset) == (2.0, 1.0)
    assert aux[0] == "note" and aux[1] == 5.0
    np.testing.assert_allclose(result.x[:, 0], 3.0 * (T - T[0]), atol=1e-9)  # dx = 2 * 1 + 1
    assert result.y.shape == (len(T), 2)


def test_aux_is_none_when_not_given():
    auxes = set()
    quarix.simulate(lambda t, x, u, aux: auxes.add(repr(aux)) or ([0.0], []), "ode1", t=T,
                    x0=[0.0])
    assert auxes == {"None"}


def test_a_set_that_turns_nan_is_flagged_and_frozen_while_the_others_run():
    def model(t, x, u, k, aux):
        return [np.nan if (k == 2 and t > 1) else -k * x[0]], []

    result = quarix.simulate(model, "ode45", t=T, x0=[1.0], params=[[1.0, 2.0, 3.0]])
    np.testing.assert_array_equal(result.failed, [False, True, False])
    np.testing.assert_allclose(result.x[:, 0], np.exp(-T), rtol=1e-2)
    np.testing.assert_allclose(result.x[:, 2], np.exp(-3 * T), rtol=1e-2, atol=1e-4)


class ModelFault(Exception):
    pass


def raising_model(t, x, u, aux):
    raise ModelFault("the model's own text")


@pytest.mark.parametrize("model, raised, text", [
    (raising_model, ModelFault, "the model's own text"),
    (lambda t, x, u, aux: [1.0], quarix.Error, "must return two values"),
    (lambda t, x, u, aux: ([1.0, 2.0], []), quarix.Error, "ODE_SOLVE"),
    (lambda t, x, u, aux: quarix.call("nosuch"), quarix.Error, "Undefined function 'nosuch'"),
])
def test_a_failing_python_model_ends_the_simulation_with_its_error(model, raised, text):
    with pytest.raises(raised) as error:
        quarix.simulate(model, "ode45", t=T, x0=[1.0])
    assert text in str(error.value)
    assert quarix.namecompact("/") == "/"  # the host goes on


def test_odestepper_errors_keep_their_identifiers():
    with pytest.raises(quarix.Error) as error:
        quarix.simulate(van_der_pol, "ode45", t=T, x0=np.zeros((2, 2)), params=[MUS])
    assert error.value.identifier == "ODE_SOLVE:InvalidStateSpecification"


@pytest.mark.parametrize("form", [
    lambda x: -x[0],                                # a number
    lambda x: [-float(x[0])],                       # a list of floats
    lambda x: (-x[0],),                             # a tuple of numpy floats
    lambda x: -x,                                   # a numpy array
    lambda x: np.array([[-x[0]]], dtype="f4"),      # another class and shape
    lambda x: [int(-x[0] * 0) - x[0]],              # an int and a float mixed
])
def test_model_results_may_be_any_numbers_numpy_takes(form):
    result = quarix.simulate(lambda t, x, u, aux: (form(x), [x[0]]), "ode45", t=T, x0=[1.0])
    np.testing.assert_allclose(result.x[:, 0], np.exp(-T), rtol=1e-3)
