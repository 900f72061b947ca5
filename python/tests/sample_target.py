"""The sample target targetgen renders, with the transform it was rendered under: for the module's
tests and its benchmark."""

import math

import numpy as np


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
