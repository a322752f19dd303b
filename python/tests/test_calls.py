"""quarix.call and the named functions' errors: every failure is a quarix.Error with the host's
identifier and text; Ctrl-C during a long call is a KeyboardInterrupt."""

import signal
import time

import numpy as np
import pytest

import quarix


@pytest.mark.parametrize("name, args, identifier", [
    ("nosuchmodule", (), "Quarix:extension:undefinedFunction"),
    ("../../escape", (), "Quarix:extension:undefinedFunction"),
    ("namecompact", (3,), "parallel:internal:GetShortPathInputType"),
    ("bayerfill", (np.zeros((4, 4)), "grbg"), "images:bayerfill:invalidInput"),
    ("bayerfill", (np.zeros((4, 4), dtype="u1"), "gxrb"), "images:bayerfill:invalidSensorAlignment"),
    ("odestepper", ("m", [], {}, [], []), "ODE_SOLVE:TooFewInputs"),
    ("mediainfo", ("/no/such/file.mp4",), "Quarix:mediainfo:cannotRead"),
    ("aviprobe", ("/no/such/file.avi",), "dspshared:aviprobe:openError"),
    ("unflatten", (np.zeros(3, dtype="u1"),), "Quarix:serialize:truncated"),
])
def test_failed_calls_raise_the_host_identifier_and_text(name, args, identifier):
    with pytest.raises(quarix.Error) as raised:
        quarix.call(name, *args)
    assert raised.value.identifier == identifier
    assert raised.value.text and str(raised.value) == f"{identifier}: {raised.value.text}"


def test_nargout_gives_none_one_value_or_a_tuple():
    assert quarix.call("valueflatten", 1, nargout=0) is None
    one = quarix.call("valueflatten", 1)
    both = quarix.call("valueflatten", 1, "a", nargout=2)
    assert isinstance(one, np.ndarray) and isinstance(both, tuple) and len(both) == 2
    np.testing.assert_array_equal(both[0], one)


def test_a_call_after_a_failure_works():
    with pytest.raises(quarix.Error):
        quarix.call("bayerfill", np.zeros((4, 4)), "grbg")
    assert quarix.namecompact("/") == "/"


# One statement each, that runs far longer than the test waits.
LONG_CALLS = {
    "block diagram": (
        'quarix.sim({"blocks": [{"name": "p", "type": "TestPattern"},'
        ' {"name": "r", "type": "Recorder", "parameters": {"limit": 1}}],'
        ' "lines": [{"from": "p:1", "to": "r:1"}], "steps": 10**9})'),
    "python model": (
        'quarix.simulate(lambda t, x, u, aux: ([-x[0]], []), "ode1",'
        ' t=np.linspace(0, 1, 10**7), x0=[1])'),
}


@pytest.mark.parametrize("call", sorted(LONG_CALLS))
def test_ctrl_c_raises_keyboard_interrupt_out_of_a_long_call(call, python_script):
    process = python_script(f"""
import time, numpy as np, quarix
print("started", flush=True)
try:
    {LONG_CALLS[call]}
except KeyboardInterrupt:
    print("interrupted", quarix.namecompact("/"), flush=True)
try:
    print("sleeping", flush=True)
    time.sleep(60)
except KeyboardInterrupt:
    print("Python's own Ctrl-C again", flush=True)
""")
    assert process.stdout.readline().strip() == "started"
    time.sleep(1.0)
    process.send_signal(signal.SIGINT)
    assert process.stdout.readline().strip() == "interrupted /"
    assert process.stdout.readline().strip() == "sleeping"
    process.send_signal(signal.SIGINT)  # after the call, Ctrl-C is the interpreter's again
    out, err = process.communicate(timeout=60)
    assert process.returncode == 0, err
    assert out.strip() == "Python's own Ctrl-C again"


def test_calls_from_several_threads_take_turns_and_each_gets_its_own_result():
    from concurrent.futures import ThreadPoolExecutor

    raws = [np.asfortranarray(np.full((32, 24), k, dtype="u1")) for k in range(8)]

    def work(k):
        decay = quarix.simulate(lambda t, x, u, a, aux: ([-a * x[0]], []), "ode45",
                                t=np.linspace(0, 1, 11), x0=[1.0], params=[[k + 1.0]])
        return quarix.bayerfill(raws[k], "grbg"), decay.x[-1, 0]

    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(work, range(len(raws))))
    for k, (rgb, last) in enumerate(results):
        assert (rgb == k).all()
        assert last == pytest.approx(np.exp(-(k + 1.0)), rel=1e-3)
