"""Imports the installed module and maps a point with the set the README's host wrote."""

import sys

import mensura

calibration = mensura.CalibrationSet.load(sys.argv[1])
x, y, _ = calibration.map(599, 895)
print("python: %d records, world (%.3f, %.3f)" % (len(calibration), x, y))
