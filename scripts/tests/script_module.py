"""Loads one of the scripts in scripts/ as a module, for its tests."""

from __future__ import annotations

import importlib.util
import os
import sys
from types import ModuleType

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

sys.dont_write_bytecode = True  # no compiled copies beside the sources


def load_script(name: str) -> ModuleType:
    """scripts/<name>.py as the module <name> (once per run)."""
    if name in sys.modules:
        return sys.modules[name]
    loader = importlib.util.spec_from_file_location(name, os.path.join(ROOT, "scripts", name + ".py"))
    module = importlib.util.module_from_spec(loader)
    sys.modules[name] = module
    loader.loader.exec_module(module)
    return module
