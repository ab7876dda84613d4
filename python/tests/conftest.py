"""The package from this source tree, against the libraries in ORV_LIBRARY_DIR (the Linux build,
which talks to the simulated machine). Tests that need a scenario or a trace run their code in a
fresh interpreter: the simulator reads both once per process."""
import json
import os
import pathlib
import subprocess
import sys

import pytest

PYTHON_DIR = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(PYTHON_DIR))

if not os.environ.get("ORV_LIBRARY_DIR"):
    pytest.exit("set ORV_LIBRARY_DIR to the folder of libOrv_wireless.so and libVorsk.so", 2)

WIFI = "{6B29FC40-CA47-1067-B31D-00DD010662DA}"


def run_python(code, scenario=None, trace=None, env=None, path=PYTHON_DIR):
    """Runs code in a fresh interpreter; returns what it printed, parsed as JSON."""
    child_env = dict(os.environ, PYTHONPATH=str(path), **(env or {}))
    child_env.pop("ORV_SIM_SCENARIO", None)
    child_env.pop("ORV_SIM_TRACE", None)
    if scenario is not None:
        child_env["ORV_SIM_SCENARIO"] = str(scenario)
    if trace is not None:
        child_env["ORV_SIM_TRACE"] = str(trace)
    result = subprocess.run([sys.executable, "-c", code], env=child_env, capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.splitlines()[-1])


def read_trace(path):
    return [json.loads(line) for line in pathlib.Path(path).read_text().splitlines()]


@pytest.fixture
def scenario(tmp_path):
    """Writes a scenario object to a file and returns its path."""
    def write(machine):
        path = tmp_path / "scenario.json"
        path.write_text(json.dumps(machine))
        return path
    return write
