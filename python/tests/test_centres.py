"""find_centres: the sample target's circles where they were rendered, from
every pixel layout the library reads in place, and the refusals."""

import mensura
import numpy as np
import pytest


@pytest.fixture(scope="module")
def target(sample):
    image = mensura.load_image(str(sample.image))
    calibration = mensura.CalibrationSet.load(str(sample.set))
    return image, calibration.regions, calibration.worlds


def test_sample_circles_are_found_where_they_were_rendered(sample, target):
    image, regions, worlds = target
    centres, radii, found = mensura.find_centres(image, regions)
    assert centres.shape == (35, 2) and radii.shape == (35,) and found.dtype == bool
    assert found.all()
    errors = np.hypot(*(centres - sample.true_pixels(worlds)).T)
    assert errors.max() < 0.02, errors
    # Radius 2.6 mm at about 0.076 mm a pixel.
    assert np.allclose(radii, 2.6 / 0.0758, rtol=0.02)


def layouts(image):
    """The sample in every layout find_centres reads in place."""
    bgr = np.ascontiguousarray(image)
    bgrx = np.dstack([bgr, np.full(bgr.shape[:2], 255, np.uint8)])
    grey = np.ascontiguousarray(image[..., 1])
    odd = np.zeros((grey.shape[0], grey.shape[1] + 3), np.uint8)
    odd[:, : grey.shape[1]] = grey
    return {
        "load_image colour (4 bytes a pixel)": image,
        "packed B, G, R": bgr,
        "B, G, R, unused": bgrx,
        "first three channels of B, G, R, unused": bgrx[..., :3],
        "grey": grey,
        "grey rows of an odd stride": odd[:, : grey.shape[1]],
    }


def test_every_layout_is_read_in_place_and_gives_the_same_centres(target):
    image, regions, _ = target
    expected = mensura.find_centres(image, regions)
    for name, array in layouts(image).items():
        assert mensura.pixels_address(array) == array.ctypes.data, name
        got = mensura.find_centres(array, regions)
        for a, b in zip(got, expected):
            np.testing.assert_array_equal(a, b, err_msg=name)


def test_a_region_without_a_circle_is_reported_not_guessed(target):
    image, regions, _ = target
    cases = np.array(
        [
            regions[0],  # a circle
            [0, 0, 60, 60],  # blank plate
            [-500, -500, -400, -400],  # outside the image
            [500, 500, 505, 505],  # smaller than 8 x 8
            [regions[0][0] + 40, regions[0][1], regions[0][2] + 40, regions[0][3]],  # the circle cut by the border
        ]
    )
    centres, radii, found = mensura.find_centres(image, cases, filter=0)
    assert found.tolist() == [True, False, False, False, False]
    assert np.isnan(centres[1:]).all() and np.isnan(radii[1:]).all()
    empty = mensura.find_centres(image, np.zeros((0, 4)))
    assert [a.shape[0] for a in empty] == [0, 0, 0]


@pytest.mark.parametrize(
    "image, regions, error, text",
    [
        pytest.param(np.zeros((50, 50), np.float32), [[0, 0, 10, 10]], TypeError, "uint8", id="float pixels"),
        pytest.param(np.zeros((50, 50), np.uint16), [[0, 0, 10, 10]], TypeError, "uint8", id="16-bit pixels"),
        pytest.param(np.zeros((50, 100), np.uint8)[:, ::2], [[0, 0, 10, 10]], ValueError, "C-contiguous", id="every other column"),
        pytest.param(np.zeros((50, 50, 2), np.uint8), [[0, 0, 10, 10]], ValueError, "H x W", id="two channels"),
        pytest.param(np.zeros(50, np.uint8), [[0, 0, 10, 10]], ValueError, "H x W", id="one dimension"),
        pytest.param(np.zeros((0, 50), np.uint8), [[0, 0, 10, 10]], ValueError, "not empty", id="no rows"),
        pytest.param(np.zeros((50, 50), np.uint8), [[0, 0, 10]], ValueError, "N x 4", id="three bounds"),
        pytest.param(np.zeros((50, 50), np.uint8), [[0, 0, 10.5, 10]], ValueError, "region 0: the values are not whole", id="fraction"),
        pytest.param(np.zeros((50, 50), np.uint8), [[0, 0, 10, 10], [0, np.nan, 1, 1]], ValueError, "region 1", id="NaN"),
        pytest.param(np.zeros((50, 50), np.uint8), [[0, 0, 10, None]], ValueError, "^regions must be numbers, not", id="None"),
        pytest.param(np.zeros((50, 50), np.uint8), [[0, 0, 10, 10j]], ValueError, "^regions must be numbers, not", id="complex"),
    ],
)
def test_arrays_it_cannot_read_in_place_are_refused(image, regions, error, text):
    with pytest.raises(error, match=text):
        mensura.find_centres(image, regions)


def test_other_threads_run_while_the_batch_is_searched(target):
    """The search runs without the interpreter's lock: a Python thread counts on meanwhile."""
    import threading

    image, regions, _ = target
    # Arrays of the types the call takes, so that no conversion (which NumPy may run unlocked) takes part.
    many = np.ascontiguousarray(regions[np.arange(3000) % len(regions)], dtype=np.float64)
    started, done = threading.Event(), threading.Event()
    result = {}

    def search():
        started.set()
        result["found"] = mensura.find_centres(image, many)[2]
        done.set()

    thread = threading.Thread(target=search)
    thread.start()
    started.wait()
    counted = 0
    while not done.is_set():
        counted += 1
    thread.join()
    assert result["found"].all()
    # Holding the lock, the search would leave this thread a few switch intervals at most.
    assert counted > 100_000, counted
