"""What the module's tests share: the project's programs and the sample target."""

import os
import pathlib
import subprocess

import pytest

from sample_target import Sample


@pytest.fixture(scope="session")
def bin_dir():
    return pathlib.Path(os.environ["MENSURA_BIN_DIR"])


@pytest.fixture(scope="session")
def run(bin_dir):
    """Runs one of the project's programs; returns the completed process."""

    def run_program(name, *args):
        return subprocess.run([str(bin_dir / name), *map(str, args)], capture_output=True, text=True, timeout=120)

    return run_program


@pytest.fixture(scope="session")
def sample(run, tmp_path_factory):
    folder = tmp_path_factory.mktemp("sample")
    done = run("targetgen", folder)
    assert done.returncode == 0, done.stderr
    return Sample(folder)
