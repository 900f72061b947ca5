"""load_image: arrays over the library's own pixels, and the reader's refusals."""

import gc

import mensura
import numpy as np
import pytest


def test_colour_file_is_a_read_only_bgr_array_over_the_library_pixels(sample):
    image = mensura.load_image(str(sample.image))
    assert image.shape == (768, 1024, 3) and image.dtype == np.uint8
    # Four bytes a pixel, as the library keeps colour; the array is a view, not a copy.
    assert image.strides == (4096, 4, 1)
    assert not image.flags.owndata and not image.flags.writeable
    assert mensura.pixels_address(image) == image.ctypes.data
    # The sample is grey on a light plate: its three channels agree.
    assert np.array_equal(image[..., 0], image[..., 2])
    assert image.min() < 60 and image.max() > 190
    with pytest.raises(ValueError):
        image[0, 0, 0] = 1


def test_grey_file_keeps_its_padded_rows(tmp_path):
    # An 8-bit bitmap 5 pixels wide: rows padded to 8 bytes in the library.
    height, width = 3, 5
    grey = (np.arange(height * width, dtype=np.uint8) * 7).reshape(height, width)
    write_grey_bmp(tmp_path / "grey.bmp", grey)
    image = mensura.load_image(str(tmp_path / "grey.bmp"))
    assert image.shape == (height, width) and image.strides == (8, 1)
    assert np.array_equal(image, grey)
    assert mensura.pixels_address(image) == image.ctypes.data


def test_a_slice_keeps_the_pixels_alive_after_the_image_is_gone(sample):
    image = mensura.load_image(str(sample.image))
    expected = np.array(image[100:110, 200:210])
    part = image[100:110, 200:210]
    del image
    gc.collect()
    # Fresh allocations would reuse freed pixels.
    junk = [np.full((768, 1024, 4), 7, np.uint8) for _ in range(4)]
    assert np.array_equal(part, expected)
    del junk


@pytest.mark.parametrize(
    "case",
    ["missing", "directory", "not an image"],
)
def test_unreadable_files_raise_the_message_of_the_command_line_tool(case, tmp_path, run):
    path = {"missing": tmp_path / "none.bmp", "directory": tmp_path, "not an image": tmp_path / "words.bmp"}[case]
    if case == "not an image":
        path.write_text("not an image\n")
    regions = tmp_path / "regions.txt"
    regions.write_text("0 0 10 10\n")
    with pytest.raises(mensura.Error) as raised:
        mensura.load_image(str(path))
    cli = run("mensura", "centres", path, regions)
    assert cli.returncode == 1
    assert cli.stderr == f"mensura: {raised.value}\n"


def write_grey_bmp(path, grey):
    """An 8-bit bitmap with a grey palette, rows bottom-up and padded to 4 bytes."""
    import struct

    height, width = grey.shape
    stride = (width + 3) // 4 * 4
    rows = b"".join(bytes(grey[y]) + b"\0" * (stride - width) for y in reversed(range(height)))
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    path.write_bytes(header + info + palette + rows)
