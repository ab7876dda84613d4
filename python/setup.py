# The package's version is the project's, read from the VERSION file at the project's root.
import pathlib

from setuptools import setup

setup(version=(pathlib.Path(__file__).resolve().parent.parent / "VERSION").read_text().strip())
