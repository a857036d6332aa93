"""Builds the tessel extension with CMake (CMakeLists.txt beside this file).

Where libtessel_base comes from, in this order:
  1. an installed tessel tree (`cmake --install BUILD --prefix PREFIX`), named
     by TESSEL_PREFIX or found on CMAKE_PREFIX_PATH;
  2. otherwise the source tree around this directory (TESSEL_SOURCE_DIR
     overrides), built here with its own CMake files (tests, tool off).
Either way the library is copied next to the extension, which finds it
through its RUNPATH ($ORIGIN), so the installed package is self-contained.

TESSEL_BUILD_JOBS sets the parallel build jobs (default: all cores).
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        out_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        # Configure afresh every time (objects stay, so the build is still
        # incremental): a cached library location must not outlive a change
        # of TESSEL_PREFIX.
        (build_dir / "CMakeCache.txt").unlink(missing_ok=True)
        source_dir = Path(os.environ.get("TESSEL_SOURCE_DIR", HERE.parent)).resolve()
        args = [
            "cmake", "-S", str(HERE), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPYTHON_EXECUTABLE={sys.executable}",
            f"-DTESSEL_SOURCE_DIR={source_dir}",
        ]
        prefix = os.environ.get("TESSEL_PREFIX")
        if prefix:
            args.append(f"-DTESSEL_PREFIX={Path(prefix).resolve()}")
        if shutil.which("ninja"):
            args += ["-G", "Ninja"]
        subprocess.run(args, check=True)
        jobs = os.environ.get("TESSEL_BUILD_JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build_dir), "-j", jobs], check=True)
        # The build writes the paths of its two products into this list.
        products = (build_dir / "tessel_python_products.txt").read_text().split()
        out_dir.mkdir(parents=True, exist_ok=True)
        for product in products:
            shutil.copy2(product, out_dir / Path(product).name)


setup(ext_modules=[CMakeExtension("tessel._tessel")], cmdclass={"build_ext": CMakeBuild})
