import os
import pathlib
import shutil
import subprocess
import sys

from conftest import PYTHON_DIR, WIFI, run_python

LIBRARIES = ["libOrv_wireless.so", "libVorsk.so"]


def test_library_dir_that_lacks_the_libraries(tmp_path):
    found = run_python("""
import json, orv
try:
    orv.interfaces()
except OSError as error:
    print(json.dumps(str(error)))
""", env={"ORV_LIBRARY_DIR": str(tmp_path)})
    assert "ORV_LIBRARY_DIR" in found and str(tmp_path / "libOrv_wireless.so") in found


LOAD = """
import json, orv
try:
    print(json.dumps(orv.interfaces()[0]["guid"]))
except OSError as error:
    print(json.dumps("OSError: " + str(error)))
"""


def test_an_empty_library_dir_is_an_error_that_says_so():
    found = run_python(LOAD, env={"ORV_LIBRARY_DIR": ""})
    assert found.startswith("OSError:") and "ORV_LIBRARY_DIR is set but empty" in found


def test_a_foreign_library_of_the_expected_name_is_an_os_error(tmp_path):
    shutil.copy(pathlib.Path(os.environ["ORV_LIBRARY_DIR"]) / "libOrvSim.so", tmp_path / "libOrv_wireless.so")
    found = run_python(LOAD, env={"ORV_LIBRARY_DIR": str(tmp_path)})
    assert found.startswith("OSError:") and "is not Orv_wireless" in found


def test_only_versioned_names_in_the_folder(tmp_path):
    library_dir = pathlib.Path(os.environ["ORV_LIBRARY_DIR"])
    for name in LIBRARIES:
        shutil.copy(library_dir / name, tmp_path / (name + ".0"))
        shutil.copy(library_dir / name, tmp_path / (name + ".1"))
    found = run_python(LOAD + "print(json.dumps(orv._native.library_path('Vorsk')))",
                       env={"ORV_LIBRARY_DIR": str(tmp_path)})
    assert found == str(tmp_path / "libVorsk.so.1")


def test_pip_installs_offline_and_loads_the_libraries_beside_the_package(tmp_path):
    source = tmp_path / "source"  # a copy, so that the build leaves nothing in the tree
    shutil.copytree(PYTHON_DIR, source, ignore=shutil.ignore_patterns("tests", "__pycache__", "*.egg-info", "build"))
    shutil.copy(PYTHON_DIR.parent / "VERSION", tmp_path / "VERSION")
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-index",
                    "--no-build-isolation", "--no-deps", "--target", str(target), str(source)],
                   check=True, capture_output=True, timeout=300)
    library_dir = pathlib.Path(os.environ["ORV_LIBRARY_DIR"])
    for name in LIBRARIES:
        shutil.copy(library_dir / name, target / "orv" / name)
    env = dict(os.environ)
    del env["ORV_LIBRARY_DIR"]
    version = (PYTHON_DIR.parent / "VERSION").read_text().strip()
    found = subprocess.run(
        [sys.executable, "-c", "import orv; print(orv.__file__, orv.__version__,"
         " orv._native.library_path('Vorsk'), orv.interfaces()[0]['guid'])"],
        env=dict(env, PYTHONPATH=str(target)), cwd=tmp_path, capture_output=True, text=True,
        check=True, timeout=120).stdout.split()
    assert found == [str(target / "orv" / "__init__.py"), version, str(target / "orv" / "libVorsk.so"), WIFI]
