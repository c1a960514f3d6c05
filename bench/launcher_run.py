"""One measured run of the real launcher for the desktop benchmarks: a fresh demo world in a
temporary folder, and what the run starts in it (an X desktop, the launcher, a panel). When the
run ends, however it ends, each is stopped, the last started first, then the world's web server,
and the folder is removed."""

import contextlib
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from e2e_support import kvdemo  # noqa: E402


class LauncherRun:
    def __init__(self, world, stack):
        self.world = world
        self._stack = stack

    def stop_at_end(self, part):
        """Has the run stop `part` (anything with stop()) when it ends; returns it."""
        self._stack.callback(part.stop)
        return part

    def start_desktop(self, **options):
        """An X desktop (kvdemo.Desktop with `options`)."""
        return self.stop_at_end(kvdemo.Desktop(**options))

    def start_launcher(self, binary, desktop, env=None):
        """The launcher on `desktop`, never on Wayland, its output discarded; `env` changes its
        environment further (None removes a variable)."""
        return self.start_program([binary], desktop, env)

    def start_program(self, command, desktop, env=None):
        """Any program (an argument list) as start_launcher starts the launcher."""
        environment = self.world.environment(desktop.display, {"WAYLAND_DISPLAY": None, **(env or {})})
        program = subprocess.Popen([str(part) for part in command], cwd=kvdemo.DIST, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(kvdemo.stop_process, program)
        return program


@contextlib.contextmanager
def launcher_run(prefix, **world_options):
    """A run in a new temporary folder named with `prefix`; `world_options` go to kvdemo.World."""
    with contextlib.ExitStack() as stack:
        root = Path(tempfile.mkdtemp(prefix=prefix))
        stack.callback(shutil.rmtree, root, ignore_errors=True)
        world = kvdemo.World(root / "world", **world_options)
        stack.callback(world.stop)
        yield LauncherRun(world, stack)
