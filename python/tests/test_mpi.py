"""quarix under mpirun: each Python process is a rank of the pool, and rankswap moves files
between them as it does between qx processes."""

import pathlib
import re
import subprocess
import sys

import pytest

SHUFFLE = """
import os, sys, quarix
rank, size = int(os.environ["OMPI_COMM_WORLD_RANK"]), int(os.environ["OMPI_COMM_WORLD_SIZE"])
base = sys.argv[1]
out = os.path.join(base, f"out{rank}")
os.makedirs(out)
paths = []
for receiver in range(size):
    path = os.path.join(base, f"from{rank}_to{receiver}.bin")
    with open(path, "wb") as file:
        file.write(bytes([rank, receiver]) * (1000 * (rank + 1)))
    paths.append(path)
quarix.rankswap("initialize", out)
workers = int(quarix.rankswap("getNumWorkers", nargout=1).item())
quarix.rankswap("add", paths)
quarix.rankswap("finalize")
quarix.rankswap("unlock")
print(f"rank {rank} of {workers}", flush=True)
"""


@pytest.mark.parametrize("ranks", [1, 2, 4])
def test_files_shuffle_between_python_ranks(ranks, tmp_path):
    script = tmp_path / "shuffle.py"
    script.write_text(SHUFFLE)
    done = subprocess.run(["mpirun", "--allow-run-as-root", "--oversubscribe", "-np", str(ranks),
                           sys.executable, str(script), str(tmp_path)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    # mpirun forwards each rank's output as it comes, not always a whole line at a time.
    reported = re.findall(r"rank \d+ of \d+", done.stdout)
    assert sorted(reported) == [f"rank {r} of {ranks}" for r in range(ranks)], done.stdout
    for receiver in range(ranks):
        arrived = sorted(p.name for p in (tmp_path / f"out{receiver}").iterdir())
        assert arrived == sorted(f"from{r}_to{receiver}.bin" for r in range(ranks))
        for sender in range(ranks):
            data = (tmp_path / f"out{receiver}" / f"from{sender}_to{receiver}.bin").read_bytes()
            assert data == bytes([sender, receiver]) * (1000 * (sender + 1))


def test_without_mpirun_the_shuffle_says_mpi_is_missing(tmp_path):
    import quarix
    with pytest.raises(quarix.Error) as raised:
        quarix.rankswap("initialize", str(tmp_path))
    assert raised.value.identifier.startswith("parallel:mapreduce:")
