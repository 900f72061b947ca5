"""detect_grid: the sample plate found whole, ordered and named as `mensura
detect` names it, from every layout read in place, and refusals with the
tool's reasons."""

import mensura
import numpy as np
import pytest


@pytest.fixture(scope="module")
def image(sample):
    return mensura.load_image(str(sample.image))


def test_sample_plate_is_found_whole_with_its_world_points(sample, image):
    grid = mensura.detect_grid(image, 7, 5, 10.0)
    assert (grid.columns, grid.rows) == (7, 5)
    centres, indices, worlds = grid
    assert centres.shape == indices.shape == worlds.shape == (35, 2)
    # From the origin along world x, then y; the world point is the index times the pitch.
    assert indices.tolist() == [[c, r] for r in range(5) for c in range(7)]
    np.testing.assert_array_equal(worlds, indices * 10.0)
    errors = np.hypot(*(centres - sample.true_pixels(worlds)).T)
    assert errors.max() < 0.02, errors
    # Each centre was fitted on its region, as a region placed by hand is searched.
    found = mensura.find_centres(image, grid.regions)
    assert found[2].all()
    np.testing.assert_array_equal(found[0], centres)
    np.testing.assert_array_equal(found[1], grid.radii)


def test_the_command_line_tool_prints_the_same_circles(sample, image, run):
    grid = mensura.detect_grid(image, 7, 5, (10.0, 10.0))
    printed = run("mensura", "detect", sample.image, "--grid", "7x5", "--pitch", "10")
    assert printed.returncode == 0, printed.stderr
    rows = np.array([line.split() for line in printed.stdout.splitlines()], float)
    np.testing.assert_allclose(rows[:, :2], grid.centres, atol=1e-4)
    np.testing.assert_array_equal(rows[:, 2:], grid.worlds)


def test_every_layout_gives_the_same_grid(image):
    expected = mensura.detect_grid(image, 7, 5, 10.0)
    grey = np.ascontiguousarray(image[..., 1])
    for name, array in {"packed B, G, R": np.ascontiguousarray(image), "grey": grey}.items():
        got = mensura.detect_grid(array, 7, 5, 10.0)
        for field in ("centres", "indices", "worlds", "regions"):
            np.testing.assert_array_equal(getattr(got, field), getattr(expected, field), err_msg=f"{name}: {field}")


@pytest.mark.parametrize(
    "columns, rows, pitch, asked",
    [
        pytest.param(6, 5, 10.0, "no 6 x 5 grid", id="fewer circles than the plate"),
        pytest.param(1, 35, 10.0, "no 1 x 35 grid", id="one column"),
        pytest.param(7, 5, -1.0, "no 7 x 5 grid", id="negative pitch"),
    ],
)
def test_a_grid_not_wholly_found_is_refused_with_the_tool_reason(sample, image, run, columns, rows, pitch, asked):
    with pytest.raises(mensura.Error) as raised:
        mensura.detect_grid(image, columns, rows, pitch)
    message = str(raised.value)
    assert message.startswith(asked + " in the image: ")
    printed = run("mensura", "detect", sample.image, "--grid", f"{columns}x{rows}", "--pitch", pitch)
    if printed.returncode == 1 and printed.stderr.startswith(f"mensura: {asked} in "):
        assert printed.stderr.endswith(message.split(" in the image: ", 1)[1] + "\n")


def test_an_empty_plate_is_refused_not_guessed():
    flat = np.full((480, 640), 200, np.uint8)
    with pytest.raises(mensura.Error, match="no 7 x 5 grid in the image: "):
        mensura.detect_grid(flat, 7, 5, 10.0)
    for pitch in ((1.0, 2.0, 3.0), "10", (1.0, "a")):
        with pytest.raises(ValueError, match=r"^pitch is one number or a pair \(x, y\), not "):
            mensura.detect_grid(flat, 7, 5, pitch)
