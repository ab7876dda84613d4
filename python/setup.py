# The package's version is the project's, read from the VERSION file at the project's root.
# With the libraries copied into orv/ (scripts/wheel.sh does), the wheel is one of their
# platform, the libraries installed beside the modules: py3-none-win_amd64 for the DLLs,
# py3-none-linux_x86_64 for the Linux libraries.
import pathlib

from setuptools import Distribution, setup

here = pathlib.Path(__file__).resolve().parent
options = {}
libraries = [p.name for p in (here / "orv").iterdir() if p.suffix == ".dll" or ".so" in p.suffixes]
if libraries:
    from wheel.bdist_wheel import bdist_wheel

    class WithLibraries(Distribution):
        def has_ext_modules(self):
            return True

    class PlatformWheel(bdist_wheel):
        def finalize_options(self):
            if self.plat_name is None and any(name.endswith(".dll") for name in libraries):
                self.plat_name = "win_amd64"
            super().finalize_options()

        def get_tag(self):  # no extension module: any Python 3 of the platform
            return ("py3", "none") + tuple(super().get_tag()[2:])

    options = {"distclass": WithLibraries, "cmdclass": {"bdist_wheel": PlatformWheel}}

setup(version=(here.parent / "VERSION").read_text().strip(), **options)
