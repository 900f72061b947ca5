"""CalibrationSet: a set written from Python as the host and the tool read
it, mapping as `mensura map` maps, and the refusals with the tool's messages."""

import re

import mensura
import numpy as np
import pytest


@pytest.fixture(scope="module")
def calibrated(sample, tmp_path_factory):
    """The sample calibrated from its centres, written from Python."""
    image = mensura.load_image(str(sample.image))
    found_set = mensura.CalibrationSet.load(str(sample.set))
    centres, _, found = mensura.find_centres(image, found_set.regions)
    assert found.all()
    calibration = mensura.CalibrationSet()
    calibration.name = "plate 3, 标定"
    calibration.image_path = str(sample.image)
    calibration.add_records(centres, found_set.worlds, found_set.regions)
    calibration.estimate()
    path = tmp_path_factory.mktemp("set") / "python.set"
    calibration.save(str(path))
    return calibration, path, centres


def test_a_set_written_from_python_is_what_the_tool_shows(calibrated, run):
    calibration, path, centres = calibrated
    shown = run("mensura", "show", path)
    assert shown.returncode == 0, shown.stderr
    assert "Name:            plate 3, 标定\n" in shown.stdout
    assert f"Image path:      {calibration.image_path}\n" in shown.stdout
    assert "Records: 35\n" in shown.stdout
    # Sub-pixel centres are stored rounded, with their regions and world points.
    rounded = np.rint(centres).astype(int)
    first = calibration.regions[0]
    assert (
        f"     0 pixel ({rounded[0][0]}, {rounded[0][1]}) world (0, 0) region ({first[0]}, {first[1]}, {first[2]}, {first[3]})"
        in shown.stdout
    )
    assert np.array_equal(calibration.pixels, rounded)
    scale = re.search(r"scale x\s+(\S+)", shown.stdout).group(1)
    assert float(scale) == pytest.approx(calibration.pixel_to_world[1], rel=1e-6)


def test_a_set_read_back_keeps_every_field(calibrated):
    calibration, path, _ = calibrated
    back = mensura.CalibrationSet.load(str(path))
    assert (back.name, back.image_path, len(back)) == (calibration.name, calibration.image_path, 35)
    assert back.pixel_to_world == calibration.pixel_to_world
    # The world-to-pixel parameters are not archived: estimated again from the same records.
    assert back.world_to_pixel == calibration.world_to_pixel
    for field in ("pixels", "worlds", "regions"):
        assert np.array_equal(getattr(back, field), getattr(calibration, field)), field
    np.testing.assert_array_equal(back.pixel_to_world_matrix, calibration.pixel_to_world_matrix)


def test_points_map_as_the_tool_maps_them_on_scalars_and_arrays(calibrated, run):
    calibration, path, _ = calibrated
    x, y, angle = 599.0, 395.0, 0.5
    wx, wy, degrees = calibration.map(x, y, angle)
    shown = run("mensura", "map", path, x, y, angle).stdout
    assert shown == f"pixel (599, 395) angle 0.5 rad -> world ({wx:.9g}, {wy:.9g}) angle {degrees:.9g} deg\n"
    px, py = calibration.map_to_pixel(wx, wy)
    shown = run("mensura", "map", path, wx, wy, "--to-pixel").stdout
    assert shown.endswith(f"-> pixel ({px:.9g}, {py:.9g})\n")

    xs = np.array([[0.0, 599.0], [1023.0, 12.5]])
    mapped = calibration.map(xs, 395.0, angle)
    assert all(a.shape == (2, 2) for a in mapped)
    for index in np.ndindex(xs.shape):
        assert tuple(a[index] for a in mapped) == calibration.map(xs[index], 395.0, angle)
    back = calibration.map_to_pixel(mapped[0], mapped[1])
    assert back[0][0, 1] == calibration.map_to_pixel(*calibration.map(599.0, 395.0)[:2])[0]
    # Integers and NumPy scalars are scalars too: floats come back, the same values.
    for scalar in (599, np.int64(599), np.float32(599)):
        assert calibration.map(scalar, 395) == calibration.map(599.0, 395.0)
        assert all(type(v) is float for v in calibration.map(scalar, 395))
        assert calibration.map_to_pixel(scalar, 20) == calibration.map_to_pixel(599.0, 20.0)
    # Values that hold no numbers are named, whichever argument they are.
    with pytest.raises(ValueError, match=r"^x is not a number or an array of numbers: 'a'$"):
        calibration.map("a", 395.0)
    with pytest.raises(ValueError, match=r"^angle is not a number or an array of numbers: \['x', 'y'\]$"):
        calibration.map(xs[0], 395.0, ["x", "y"])
    with pytest.raises(ValueError, match=r"^y is not a number or an array of numbers: \['a', 'b'\]$"):
        calibration.map_to_pixel(np.zeros(2), ["a", "b"])
    # None is no coordinate (NumPy would read it as NaN), nor is a complex number.
    for given, shown in ((None, "None"), ([1.0, None], r"\[1\.0, None\]"), (1 + 2j, r"\(1\+2j\)")):
        with pytest.raises(ValueError, match=rf"^x is not a number or an array of numbers: {shown}$"):
            calibration.map(given, 395.0)
        with pytest.raises(ValueError, match=rf"^y is not a number or an array of numbers: {shown}$"):
            calibration.map_to_pixel(0.0, given)


@pytest.mark.parametrize("case", ["missing", "directory", "corrupt", "truncated"])
def test_unreadable_sets_raise_the_message_of_the_command_line_tool(case, calibrated, tmp_path, run):
    _, good, _ = calibrated
    path = {"missing": tmp_path / "none.set", "directory": tmp_path}.get(case, tmp_path / "bad.set")
    if case == "corrupt":
        path.write_bytes(b"\xff" * 64)
    if case == "truncated":
        path.write_bytes(good.read_bytes()[:200])
    with pytest.raises(mensura.Error) as raised:
        mensura.CalibrationSet.load(str(path))
    shown = run("mensura", "show", path)
    assert shown.returncode == 1
    assert shown.stderr == f"mensura: {raised.value}\n"


def test_a_failed_write_raises_and_leaves_the_old_file(calibrated, tmp_path):
    calibration, good, _ = calibrated
    with pytest.raises(mensura.Error, match=r"^cannot write set file '.*': "):
        calibration.save(str(tmp_path / "no folder" / "x.set"))
    with pytest.raises(mensura.Error, match=r"^cannot write set file"):
        calibration.save(str(tmp_path))
    assert tmp_path.is_dir()


def test_a_set_without_a_calibration_refuses_to_map_and_to_estimate():
    empty = mensura.CalibrationSet()
    with pytest.raises(mensura.Error, match="no pixel-to-world calibration"):
        empty.map(1.0, 2.0)
    with pytest.raises(mensura.Error, match="no world-to-pixel calibration"):
        empty.map_to_pixel(np.zeros(3), np.zeros(3))
    empty.add_records([[0, 0], [10, 0]], [[0, 0], [1, 0]])
    with pytest.raises(mensura.Error, match="the set has 2 records; at least three are needed"):
        empty.estimate()
    empty.add_records([[20, 0]], [[2, 0]])
    with pytest.raises(mensura.Error, match="the pixel points of records 0, 1 and 2 lie on one line"):
        empty.estimate()


def test_bad_records_add_nothing():
    calibration = mensura.CalibrationSet()
    with pytest.raises(ValueError, match="worlds must be finite"):
        calibration.add_records([[0, 0], [1, 1]], [[0, 0], [np.nan, 1]])
    with pytest.raises(ValueError, match="as many rows"):
        calibration.add_records([[0, 0], [1, 1]], [[0, 0]])
    with pytest.raises(ValueError, match="regions must be an N x 4"):
        calibration.add_records([[0, 0]], [[0, 0]], [[0, 0, 1]])
    with pytest.raises(ValueError, match=r"^pixels must be numbers, not \[\[0, None\]\]$"):
        calibration.add_records([[0, None]], [[0, 0]])
    with pytest.raises(ValueError, match=r"^regions must be numbers, not \[\[0, 0, 1, 1j\]\]$"):
        calibration.add_records([[0, 0]], [[0, 0]], [[0, 0, 1, 1j]])
    assert len(calibration) == 0
    with pytest.raises(IndexError, match="record 0 does not exist; the set has 0"):
        calibration.delete_record(0)
    with pytest.raises(ValueError, match="five values"):
        calibration.pixel_to_world = (1, 2, 3)
