"""What the module's tests share: the project's programs and the sample target."""

import math
import os
import pathlib
import subprocess

import numpy as np
import pytest


@pytest.fixture(scope="session")
def bin_dir():
    return pathlib.Path(os.environ["MENSURA_BIN_DIR"])


@pytest.fixture(scope="session")
def run(bin_dir):
    """Runs one of the project's programs; returns the completed process."""

    def run_program(name, *args):
        return subprocess.run([str(bin_dir / name), *map(str, args)], capture_output=True, text=True, timeout=120)

    return run_program


class Sample:
    """The sample target targetgen renders, with the transform it was rendered under."""

    def __init__(self, folder):
        self.folder = folder
        self.image = folder / "target.bmp"
        self.set = folder / "target.set"
        self.records = folder / "target.txt"
        known = {}
        for line in (folder / "target_transform.txt").read_text().splitlines():
            if line and not line.startswith("#"):
                key, value = line.split()
                known[key] = float(value)
        a, sx, sy = known["angle"], known["scale_x"], known["scale_y"]
        self.pixel_to_world = np.array([[math.cos(a) * sx, -math.sin(a) * sy], [math.sin(a) * sx, math.cos(a) * sy]])
        self.translation = np.array([known["translation_x"], known["translation_y"]])

    def true_pixels(self, worlds):
        """The pixel points the world points were rendered at."""
        return np.linalg.solve(self.pixel_to_world, (np.asarray(worlds) - self.translation).T).T

    def to_world(self, pixels):
        return np.asarray(pixels) @ self.pixel_to_world.T + self.translation


@pytest.fixture(scope="session")
def sample(run, tmp_path_factory):
    folder = tmp_path_factory.mktemp("sample")
    done = run("targetgen", folder)
    assert done.returncode == 0, done.stderr
    return Sample(folder)
