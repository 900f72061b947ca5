#!/usr/bin/python3
"""Times the Python module against OpenCV's Python bindings on the same images.

  bench_python.py [--build DIR] [--rounds N] [--smoke]

Renders the sample target with DIR/bin/targetgen (default build/bench) and imports the module from
DIR/python. Every comparison runs its contenders in turn within each round (interleaved), and reports
the median time of each and the ratio of the medians:
  - find_centres on the sample's 35 regions against the usual OpenCV way for one circle a region
    (Otsu threshold, the largest contour, fitEllipse), with the RMS error of both against the truth;
  - the batch call's own cost: 100 regions that return at once against 100 real ones;
  - a trivial call (CalibrationSet.map on one point);
  - detect_grid against cv2.findCirclesGrid on the whole image, when the module has detect_grid.
OpenCV runs on one thread, as the module does. --smoke runs one short round, to check that the
script works (the test suite does that); its figures mean nothing.
"""

import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def parse():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/bench", help="build directory holding bin/ and python/")
    parser.add_argument("--rounds", type=int, default=31, help="interleaved rounds (default 31)")
    parser.add_argument("--smoke", action="store_true", help="one short round, only to check the script runs")
    return parser.parse_args()


def interleaved(contenders, rounds, repeat):
    """Median seconds of one call of each contender, timed in turn in every round."""
    times = {name: [] for name in contenders}
    for _ in range(rounds):
        for name, call in contenders.items():
            start = time.perf_counter()
            for _ in range(repeat):
                call()
            times[name].append((time.perf_counter() - start) / repeat)
    return {name: statistics.median(t) for name, t in times.items()}


def opencv_centres(cv2, grey, regions):
    """One circle a region the way OpenCV users find it: Otsu threshold, largest contour, fitEllipse."""
    out = np.full((len(regions), 2), np.nan)
    for i, (l, t, r, b) in enumerate(regions):
        roi = grey[t:b, l:r]
        _, mask = cv2.threshold(roi, 0, 255, cv2.THRESH_BINARY_INV | cv2.THRESH_OTSU)
        contours, _ = cv2.findContours(mask, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
        if contours:
            contour = max(contours, key=cv2.contourArea)
            if len(contour) >= 5:
                (cx, cy), _, _ = cv2.fitEllipse(contour)
                out[i] = (cx + l, cy + t)
    return out


def rms(found, truth):
    return float(np.sqrt(np.mean(np.sum((found - truth) ** 2, axis=1))))


def row(name, ours, peer=None, unit=1e3, label="ms"):
    text = f"  {name:<44} {ours * unit:10.3f} {label}"
    if peer is not None:
        text += f" {peer * unit:10.3f} {label}  ratio {ours / peer:7.3f} (peer / ours {peer / ours:6.1f} x)"
    print(text)


def main():
    args = parse()
    build = pathlib.Path(args.build).resolve()
    sys.path.insert(0, str(build / "python"))
    # The sample's known transform, as the module's tests read it.
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "python" / "tests"))
    import mensura
    from sample_target import Sample

    try:
        import cv2

        cv2.setNumThreads(1)
    except ImportError:
        cv2 = None
        print("OpenCV's Python bindings are missing (scripts/setup.sh bench installs python3-opencv): ours alone")
    rounds, repeat = (1, 1) if args.smoke else (args.rounds, 20)

    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        subprocess.run([str(build / "bin" / "targetgen"), scratch], check=True, capture_output=True)
        image = mensura.load_image(str(folder / "target.bmp"))
        plate = mensura.CalibrationSet.load(str(folder / "target.set"))
        regions, worlds = plate.regions, plate.worlds
        grey = np.ascontiguousarray(image[..., 1])
        truth = Sample(folder).true_pixels(worlds)

        print(f"Sample target {image.shape[1]} x {image.shape[0]}, {len(regions)} circles; {rounds} rounds, medians")
        print(f"  {'':<44} {'mensura':>13} {'OpenCV':>13}")
        contenders = {"ours": lambda: mensura.find_centres(grey, regions)}
        if cv2:
            contenders["peer"] = lambda: opencv_centres(cv2, grey, regions)
        t = interleaved(contenders, rounds, repeat)
        row(f"centres of {len(regions)} regions (grey)", t["ours"], t.get("peer"))
        ours = mensura.find_centres(grey, regions)[0]
        accuracy = f"  centre RMS error against the rendered truth: mensura {rms(ours, truth):.4f} px"
        if cv2:
            accuracy += f", OpenCV {rms(opencv_centres(cv2, grey, regions), truth):.4f} px"
        print(accuracy)

        hundred = regions[np.arange(100) % len(regions)]
        nothing = np.tile([[-200, -200, -100, -100]], (100, 1))  # outside the image: the search returns at once
        t = interleaved(
            {
                "fit": lambda: mensura.find_centres(grey, hundred),
                "call": lambda: mensura.find_centres(grey, nothing),
            },
            rounds,
            repeat,
        )
        print(f"  batch call of 100 regions: {t['fit'] * 1e3:.3f} ms with the fits, {t['call'] * 1e6:.2f} us without:")
        print(f"    the call's own cost is {100 * t['call'] / (t['fit'] - t['call']):.3f} % of the fit time")

        calibrated = mensura.CalibrationSet()
        calibrated.add_records(ours, worlds)
        calibrated.estimate()
        t = interleaved(
            {
                "map": lambda: calibrated.map(599.0, 395.0),
                "len": lambda: len(calibrated),
                "python": lambda: None,
            },
            rounds,
            2000 if not args.smoke else 10,
        )
        print(
            f"  trivial calls: CalibrationSet.map(x, y) {t['map'] * 1e9:.0f} ns, len(set) {t['len'] * 1e9:.0f} ns"
            f" (the timing loop and a Python lambda alone: {t['python'] * 1e9:.0f} ns)"
        )

        if hasattr(mensura, "detect_grid"):
            contenders = {"ours": lambda: mensura.detect_grid(grey, 7, 5, 10.0)}
            if cv2:
                # As a user calls it: a symmetric grid, the default blob detector (the sample's circles are
                # within its area limit, and it finds this grid where a detector without the limit does not).
                flags = cv2.CALIB_CB_SYMMETRIC_GRID
                contenders["peer"] = lambda: cv2.findCirclesGrid(grey, (7, 5), flags=flags)
            t = interleaved(contenders, rounds, max(1, repeat // 4))
            row("whole grid 7 x 5: detect_grid / findCirclesGrid", t["ours"], t.get("peer"))
            grid = mensura.detect_grid(grey, 7, 5, 10.0)
            accuracy = f"  grid centre RMS error against the rendered truth: mensura {rms(grid.centres, truth):.4f} px"
            if cv2:
                ok, points = contenders["peer"]()
                if ok:
                    # findCirclesGrid orders its points its own way: pair each with the nearest true centre.
                    points = points.reshape(-1, 2)
                    nearest = truth[np.argmin(np.linalg.norm(points[:, None] - truth[None], axis=2), axis=1)]
                    accuracy += f", OpenCV {rms(points, nearest):.4f} px"
                else:
                    accuracy += ", OpenCV found no grid"
            print(accuracy)
        else:
            print("  detect_grid: not in this build of the module")


if __name__ == "__main__":
    main()
