"""Shared fixtures: the tessel tool to compare against.

TESSEL_CLI names the built tool (tools/test-python.sh sets it to the host
lane's build/host/bin/tessel); tests that compare with it fail without it.
"""

import os
import subprocess

import pytest


class Cli:
    def __init__(self, path):
        self.path = path

    def run(self, *args, stdin=None, check=True):
        """stdout of `tessel ARGS...` (text); AssertionError on a non-zero exit
        when `check`."""
        p = subprocess.run([self.path, *args], input=stdin, capture_output=True, text=True)
        if check and p.returncode != 0:
            raise AssertionError(f"tessel {' '.join(args)} exited {p.returncode}: {p.stderr}")
        return p


@pytest.fixture(scope="session")
def cli():
    path = os.environ.get("TESSEL_CLI")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("TESSEL_CLI must name the built tessel tool (e.g. build/host/bin/tessel)")
    return Cli(path)
