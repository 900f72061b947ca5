"""The README's example runs as written, on the sample target made where it expects it."""

import os
import pathlib
import re
import subprocess
import sys


def test_readme_example_calibrates_the_sample_and_writes_a_set_the_tool_reads(run, tmp_path):
    readme = (pathlib.Path(__file__).resolve().parents[2] / "README.md").read_text()
    python_part = readme[readme.index("## Python") :]
    example = re.search(r"```python\n(.*?)```", python_part, re.S).group(1)
    (tmp_path / "build/run/sample").mkdir(parents=True)
    assert run("targetgen", tmp_path / "build/run/sample").returncode == 0
    done = subprocess.run([sys.executable, "-c", example], cwd=tmp_path, capture_output=True, text=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    shown = run("mensura", "show", tmp_path / "build/run/sample.set")
    assert shown.returncode == 0 and "Records: 35\n" in shown.stdout
