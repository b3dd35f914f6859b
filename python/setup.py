"""The wheel carries compiled libraries beside the package, so it is made
as a distribution with binaries, installed where those go, and tagged for
the platform that they were built for; but for any Python 3, since the
package itself is pure Python: py3-none-PLATFORM."""

from setuptools import setup
from setuptools.dist import Distribution

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70.1 left it to the wheel package
    from wheel.bdist_wheel import bdist_wheel


class WithBinaries(Distribution):
    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        platform = super().get_tag()[2]
        return "py3", "none", platform


setup(distclass=WithBinaries, cmdclass={"bdist_wheel": PlatformWheel})
