"""Values both ways: every class round-trips through the host's serialiser, Fortran-ordered
arrays are lent and results viewed without copies, C-ordered arrays keep their logical order."""

import gc

import numpy as np
import pytest

import quarix


def address(array):
    return array.__array_interface__["data"][0]


def through_host(value):
    """The value after the host has serialised it (valueflatten) and read it back (unflatten)."""
    return quarix.call("unflatten", quarix.call("valueflatten", value))


NUMERIC_DTYPES = ["f8", "f4", "i1", "u1", "i2", "u2", "i4", "u4", "i8", "u8", "?", "c16", "c8"]


@pytest.mark.parametrize("dtype", NUMERIC_DTYPES)
@pytest.mark.parametrize("order", ["C", "F"])
def test_numeric_arrays_keep_class_shape_and_elements(dtype, order):
    logical = (np.arange(24).reshape(2, 3, 4) % 7)
    if np.dtype(dtype).kind == "c":
        logical = logical + 1j * (logical[::-1] - 3)
    source = np.array(logical.astype(dtype), order=order)
    back = through_host(source)
    assert back.dtype == np.dtype(dtype)
    assert back.shape == (2, 3, 4)
    np.testing.assert_array_equal(back, source)


@pytest.mark.parametrize("value, expected", [
    (None, np.zeros((0, 0))),
    (True, np.array([[True]])),
    (3, np.array([[3.0]])),
    (2.5, np.array([[2.5]])),
    (1 - 2j, np.array([[1 - 2j]])),
    (np.float32(1.5), np.array([[1.5]], dtype="f4")),
    (np.arange(3, dtype="i2"), np.array([[0, 1, 2]], dtype="i2")),
    ("héllo ✓", "héllo ✓"),
    ("", ""),
    ([1, "two", [None]], [np.array([[1.0]]), "two", [np.zeros((0, 0))]]),
    ({"a": 1, "b": "x"}, {"a": np.array([[1.0]]), "b": "x"}),
    ([{"a": 1}, {"a": 2}], [{"a": np.array([[1.0]])}, {"a": np.array([[2.0]])}]),
    ([{"a": 1}, {"b": 2}], [{"a": np.array([[1.0]])}, {"b": np.array([[2.0]])}]),
])
def test_python_values_map_to_host_values(value, expected):
    back = through_host(value)
    assert_same(back, expected)


def assert_same(actual, expected):
    if isinstance(expected, np.ndarray):
        assert isinstance(actual, np.ndarray) and actual.dtype == expected.dtype
        np.testing.assert_array_equal(actual, expected)
        assert actual.shape == expected.shape
    elif isinstance(expected, dict):
        assert isinstance(actual, dict) and list(actual) == list(expected)
        for key in expected:
            assert_same(actual[key], expected[key])
    elif isinstance(expected, list):
        assert isinstance(actual, list) and len(actual) == len(expected)
        for a, e in zip(actual, expected):
            assert_same(a, e)
    else:
        assert actual == expected


def test_lists_of_dicts_with_one_key_set_are_structure_arrays_and_others_cells():
    # The host's own class names tell them apart.
    assert quarix.Value([{"a": 1}, {"a": 2}]).class_name == "struct"
    assert quarix.Value([{"a": 1}, {"b": 2}]).class_name == "cell"
    assert quarix.Value([{"a": 1}, {"a": 2}]).shape == [1, 2]


def test_object_arrays_are_cells_of_their_shape():
    cells = np.empty((2, 3), dtype=object)
    for i in range(2):
        for j in range(3):
            cells[i, j] = f"{i}{j}"
    back = through_host(cells)
    assert back.shape == (2, 3) and back[1, 2] == "12" and back[0, 1] == "01"


def test_char_arrays_of_several_rows_are_lists_of_rows():
    padded = quarix.call("unflatten", quarix.call("valueflatten", ["ab", "cd"]))
    assert padded == ["ab", "cd"]


@pytest.mark.parametrize("order, lent", [("F", True), ("C", False)])
def test_fortran_ordered_arrays_are_lent_and_c_ordered_ones_copied(order, lent):
    source = np.array(np.arange(12.0).reshape(3, 4), order=order)
    held = quarix.Value(source)
    assert held.is_lent is lent
    view = held.to_python()
    assert np.shares_memory(view, source) is lent
    assert (address(view) == address(source)) is lent
    np.testing.assert_array_equal(view, source)


@pytest.mark.parametrize("array", [
    np.arange(12.0).reshape(3, 4)[:, ::2],            # strided: no contiguous layout
    np.arange(12.0, dtype=">f8").reshape(3, 4).T,     # big-endian, Fortran-ordered
    np.asfortranarray(np.ones((2, 2), dtype="c16")),  # complex parts are apart in the host
])
def test_arrays_the_host_cannot_borrow_are_copied_as_the_same_logical_array(array):
    held = quarix.Value(array)
    assert not held.is_lent
    np.testing.assert_array_equal(held.to_python(), array)
    assert not np.shares_memory(held.to_python(), array)


def test_results_view_host_data_and_keep_it_alive():
    raw = np.asfortranarray(np.arange(48, dtype="u1").reshape(6, 8))
    rgb = quarix.bayerfill(raw, "grbg")
    assert isinstance(rgb.base, quarix.Value) and not rgb.flags.owndata
    assert address(rgb) == address(rgb.base.to_python())  # the host's data itself, not a copy
    assert rgb.flags.f_contiguous
    expected = rgb.copy()
    del raw
    gc.collect()
    np.testing.assert_array_equal(rgb, expected)


def test_a_lent_array_stays_alive_while_its_value_is_held():
    held = quarix.Value(np.asfortranarray(np.full((4, 4), 7.0)))
    gc.collect()
    np.testing.assert_array_equal(held.to_python(), np.full((4, 4), 7.0))


@pytest.mark.parametrize("value, identifier", [
    (object(), "Quarix:python:unsupportedValue"),
    (np.array(["text"]), "Quarix:python:unsupportedValue"),
    (np.zeros(2, dtype="f2"), "Quarix:python:unsupportedValue"),
    ({1: "x"}, "Quarix:python:fieldName"),
    ([1, {2: 3}], "Quarix:python:fieldName"),
])
def test_values_without_a_host_form_raise_with_identifier(value, identifier):
    with pytest.raises(quarix.Error) as raised:
        quarix.call("valueflatten", value)
    assert raised.value.identifier == identifier


def test_host_objects_pass_through_python_opaquely():
    handles = quarix.handlespack(np.arange(5, dtype="u1"))
    assert isinstance(handles, quarix.Value) and handles.class_name == "java"
    np.testing.assert_array_equal(quarix.handlesunpack(handles), np.arange(5, dtype="u1"))
