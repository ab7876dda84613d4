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
    print(json.dumps(orv.interfaces()[0].guid))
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
         " orv._native.library_path('Vorsk'), orv.interfaces()[0].guid)"],
        env=dict(env, PYTHONPATH=str(target)), cwd=tmp_path, capture_output=True, text=True,
        check=True, timeout=120).stdout.split()
    assert found == [str(target / "orv" / "__init__.py"), version, str(target / "orv" / "libVorsk.so"), WIFI]


def test_every_public_name_has_a_docstring():
    import inspect
    import orv
    missing = []
    for name in orv.__all__:
        value = getattr(orv, name)
        if not (inspect.isclass(value) or inspect.isfunction(value)):
            continue  # INFINITE: a constant, documented where it is defined
        if not inspect.getdoc(value) or (inspect.isclass(value) and value.__doc__.startswith(name + "(")):
            missing.append(name)  # (a dataclass's generated signature is no docstring)
        if inspect.isclass(value) and not issubclass(value, Exception):
            for member, attribute in vars(value).items():
                if member.startswith("_") or not (inspect.isfunction(attribute) or isinstance(attribute, property)):
                    continue
                if not attribute.__doc__:
                    missing.append(f"{name}.{member}")
    assert missing == []


def test_wrong_types_are_type_errors_of_the_package():
    import uuid
    import orv
    calls = [
        lambda: orv.networks(None), lambda: orv.networks(1.5), lambda: orv.profiles([]),
        lambda: orv.connections(7), lambda: orv.connect(WIFI, None), lambda: orv.connect(WIFI, 7),
        lambda: orv.delete_profile(WIFI, None), lambda: orv.disconnect(None),
        lambda: orv.scan(WIFI, None), lambda: orv.scan(WIFI, "1000"),
        lambda: orv.connect_and_wait(WIFI, "Home", 2.0), lambda: orv.connect_and_wait(uuid, "Home"),
        lambda: orv.set_profile(WIFI, None), lambda: orv.set_profile(WIFI, "FastLane", password=12345678),
        lambda: orv.set_profile(WIFI, "FastLane", user_name=1), lambda: orv.hosted_create(None, "12345678"),
        lambda: orv.hosted_create("Shop", 12345678),
    ]
    for call in calls:
        try:
            call()
        except TypeError:
            pass  # not a ctypes ArgumentError, which is no TypeError
        else:
            raise AssertionError("accepted")


def test_the_guides_examples_run():
    import re
    guide = (PYTHON_DIR.parent / "docs" / "python.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", guide, re.S)
    assert len(blocks) >= 3
    for block in blocks:
        run_python(block + "\nimport json; print(json.dumps('ran'))")
