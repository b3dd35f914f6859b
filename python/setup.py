"""The wheel carries compiled libraries beside the package, so it is made
as a distribution with binaries, installed where those go, and tagged for
the platform that they were built for; but for any Python 3, since the
package itself is pure Python: py3-none-PLATFORM.

It is made in the folder that the build fills (python/CMakeLists.txt), with
the libraries in torvik/. The package's folder in the sources has none, and
a package installed from it could not be imported: it is refused, with the
commands that make the wheel."""

import ast
import pathlib
import sys

from setuptools import setup
from setuptools.dist import Distribution

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70.1 left it to the wheel package
    from wheel.bdist_wheel import bdist_wheel

HERE = pathlib.Path(__file__).resolve().parent
# The C interface's library under the names that the package loads
# (torvik/_library.py).
LIBRARIES = ("libtorvik.so.1", "libtorvik.1.dylib", "torvik.dll")

WITHOUT_LIBRARY = """\
torvik: {folder} holds the package's Python files without libtorvik, the C
library that does its work, so a package installed from it could not be
imported. Install the wheel, which carries the libraries; in the torvik
sources, a build with shared libraries makes it:

    cmake -S . -B build-shared -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DTORVIK_BUILD_TESTS=OFF -DPython3_EXECUTABLE=/usr/bin/python3
    cmake --build build-shared --target torvik python_wheel
    pip install --no-index build-shared/python/dist/torvik-*.whl

On Debian the package python3-torvik is the other way."""


class WithBinaries(Distribution):
    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        platform = super().get_tag()[2]
        return "py3", "none", platform


if not any((HERE / "torvik" / name).is_file() for name in LIBRARIES):
    sys.exit(WITHOUT_LIBRARY.format(folder=HERE))

# The long description is the package's own docstring, which help(torvik)
# shows too.
package_doc = ast.get_docstring(ast.parse((HERE / "torvik" / "__init__.py").read_text(encoding="utf-8")))

setup(distclass=WithBinaries, cmdclass={"bdist_wheel": PlatformWheel}, long_description=package_doc,
      long_description_content_type="text/plain")
