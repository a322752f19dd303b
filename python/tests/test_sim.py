"""quarix.sim: block-diagram models from files and from dicts with numpy values."""

import pathlib

import numpy as np
import pytest

import quarix

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def test_a_model_file_returns_its_recordings():
    recordings = quarix.sim(EXAMPLES / "tone_and_pattern.json")
    assert recordings["video"].shape == (48, 64, 3, 5) and recordings["video"].dtype == np.uint8
    assert recordings["audio"].dtype == np.int16 and recordings["audio"].shape[:2] == (800, 2)


def test_a_dict_model_takes_numpy_arrays_as_parameters():
    frames = np.random.default_rng(2).integers(0, 255, (4, 5, 3, 6)).astype(np.uint8)
    recordings = quarix.sim({
        "blocks": [{"name": "source", "type": "ArraySource", "parameters": {"data": frames}},
                   {"name": "copy", "type": "Recorder"}],
        "lines": [{"from": "source:1", "to": "copy:1"}],
        "steps": 6})
    np.testing.assert_array_equal(recordings["copy"], frames)


@pytest.mark.parametrize("model, identifier", [
    ({"blocks": [{"name": "x", "type": "NoSuchBlock"}], "lines": [], "steps": 1},
     "Quarix:sim:unknownBlockType"),
    ({"blocks": [], "lines": [{"from": "a:1", "to": "b:1"}], "steps": 1}, "Quarix:sim:badLine"),
    ({"blocks": "none"}, "Quarix:sim:badModel"),
])
def test_bad_models_raise_with_the_simulators_identifier(model, identifier):
    with pytest.raises(quarix.Error) as raised:
        quarix.sim(model)
    assert raised.value.identifier == identifier
