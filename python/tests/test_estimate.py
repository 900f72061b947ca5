"""estimate: the sample target calibrated from its centres end to end, a
mistyped point flagged, and the refusals."""

import math

import mensura
import numpy as np
import pytest


def test_sample_target_calibrates_from_its_centres_to_the_rendered_transform(sample):
    image = mensura.load_image(str(sample.image))
    calibration = mensura.CalibrationSet.load(str(sample.set))
    centres, _, found = mensura.find_centres(image, calibration.regions)
    assert found.all()
    result = mensura.estimate(centres, calibration.worlds)
    angle, sx, sy, ty, tx = result.pixel_to_world
    assert angle == pytest.approx(0.035, abs=1e-5)
    assert (sx, sy) == pytest.approx((0.075, -0.0765), rel=1e-4)
    # The estimated mapping against the rendered one over the whole image, in pixels.
    corners = np.array([[x, y] for x in (0, 1023) for y in (0, 767)], float)
    estimated = corners @ np.array([[math.cos(angle) * sx, -math.sin(angle) * sy], [math.sin(angle) * sx, math.cos(angle) * sy]]).T + (tx, ty)
    assert np.abs(sample.true_pixels(estimated) - corners).max() < 0.01
    assert result.rms_world < 0.001 and result.world_residuals.shape == (35, 2)
    assert result.judged and result.outliers.size == 0


def test_a_mistyped_world_point_is_flagged():
    rng = np.random.default_rng(5)
    grid = np.array([[x, y] for y in range(4) for x in range(5)], float) * 10
    pixels = grid / 0.075 + 100 + rng.normal(0, 0.02, grid.shape)
    worlds = grid.copy()
    worlds[7, 0] += 1.0
    result = mensura.estimate(pixels, worlds)
    assert result.judged and result.outliers.tolist() == [7]
    assert np.argmax(np.hypot(*result.pixel_residuals.T)) == 7
    # The residuals are the mapped points less the given ones.
    a, sx, sy, ty, tx = result.world_to_pixel
    mapped = worlds @ np.array([[math.cos(a) * sx, -math.sin(a) * sy], [math.sin(a) * sx, math.cos(a) * sy]]).T + (tx, ty)
    np.testing.assert_allclose(result.pixel_residuals, mapped - pixels, atol=1e-3)
    assert result.rms_pixel == pytest.approx(np.sqrt(np.mean(np.sum(result.pixel_residuals**2, axis=1))))


def test_exact_pairs_give_the_mapping_both_ways():
    a, sx, sy, tx, ty = 0.3, 0.05, -0.06, 12.0, -4.0
    pixels = np.array([[0, 0], [800, 0], [0, 600], [800, 600], [400, 300]], float)
    rotation = np.array([[math.cos(a), -math.sin(a)], [math.sin(a), math.cos(a)]])
    worlds = pixels @ (rotation @ np.diag([sx, sy])).T + (tx, ty)
    result = mensura.estimate(pixels, worlds)
    assert result.pixel_to_world == pytest.approx((a, sx, sy, ty, tx), rel=1e-5, abs=1e-5)
    assert result.rms_world < 1e-4
    back = mensura.estimate(worlds, pixels)
    assert back.pixel_to_world == pytest.approx(result.world_to_pixel, rel=1e-6, abs=1e-6)


@pytest.mark.parametrize(
    "pixels, worlds, error, text",
    [
        pytest.param([[0, 0], [1, 0]], [[0, 0], [1, 0]], mensura.Error, "2 records; at least three are needed", id="two pairs"),
        pytest.param(
            [[0, 0], [1, 1], [2, 2], [3, 3]],
            [[0, 0], [1, 0], [0, 1], [1, 1]],
            mensura.Error,
            r"the records are degenerate: the pixel points of records 0, 1, 2 and 3 lie on one line",
            id="pixels on one line",
        ),
        pytest.param(
            [[0, 0], [1, 0], [0, 1]],
            [[5, 5], [5, 5], [5, 5]],
            mensura.Error,
            r"the records are degenerate: all records 0, 1 and 2 have the same world point \(5, 5\)",
            id="one world point",
        ),
        pytest.param([[0, 0], [1, 0], [0, 1]], [[0, 0], [1, 0]], ValueError, "as many points: 3 and 2", id="unequal counts"),
        pytest.param([[0, 0, 0]] * 3, [[0, 0]] * 3, ValueError, "pixels must be an N x 2", id="three columns"),
        pytest.param([[0, 0], [1, 0], [0, np.inf]], [[0, 0], [1, 0], [0, 1]], ValueError, "record 2: a value is not a finite", id="infinite"),
        # NumPy would read None as NaN and drop an imaginary part; text is no number either.
        pytest.param([[0, 0], [1, 0], [0, None]], [[0, 0], [1, 0], [0, 1]], ValueError, r"^pixels must be numbers, not \[\[0, 0\]", id="None"),
        pytest.param([[0, 0], [1, 0], [0, 1]], [[0, 0], [1, 0], [0, 1j]], ValueError, r"^worlds must be numbers, not \[\[0, 0\]", id="complex"),
        pytest.param("abc", [[0, 0], [1, 0], [0, 1]], ValueError, r"^pixels must be numbers, not 'abc'$", id="text"),
    ],
)
def test_pairs_that_give_no_calibration_are_refused(pixels, worlds, error, text):
    with pytest.raises(error, match=text):
        mensura.estimate(pixels, worlds)
