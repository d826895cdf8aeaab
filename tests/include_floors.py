#!/usr/bin/env python3
# include_floors: checks the #include lines of engine/, game/, ads/ and app/ against the floor
# plan in docs/ARCHITECTURE.md (the table under "### Floor plan"). A file may include its own
# module, the modules its row lists (each on a lower floor), the third-party libraries its row
# names, and never another module's internal headers. The libraries each module links in
# CMakeLists.txt (skorva_module ... DEPS) must stay within its row too. Every problem is printed
# as "<file>:<line>: <include>: <why>"; the exit status is 1 when there is any.
# Depends on: Python 3.8+, nothing else. Run by ctest as "include_floors".
#
# Usage: include_floors.py [--root DIR]   (default: the repository holding this script)
import argparse
import pathlib
import re
import sys

CHECKED = ("engine", "game", "ads", "app")
SOURCE_SUFFIXES = (".h", ".cpp")

# Third-party headers by the library name the plan uses. Standard, system and nlohmann-json
# headers are open to everyone (core's public headers expose nlohmann-json).
LIBRARIES = {
    "Bullet": re.compile(r"^(bt\w*\.h|BulletCollision/|BulletDynamics/|LinearMath/|BulletSoftBody/|bullet/)"),
    "Recast/Detour": re.compile(r"^(Recast\w*\.h|Detour\w*\.h|DebugDraw\.h|recastnavigation/)"),
    "oneTBB": re.compile(r"^(tbb/|oneapi/tbb)"),
    "cpp-httplib": re.compile(r"^httplib\.h$"),
    "OpenSSL": re.compile(r"^openssl/"),
    "epoxy": re.compile(r"^epoxy/"),
    "SDL2_mixer": re.compile(r"^(SDL2/)?SDL_mixer\.h$"),
    "SDL2": re.compile(r"^(SDL2/)?SDL(?!_mixer)\w*\.h$"),
    "stb": re.compile(r"^stb_\w+\.h$"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Module:
    def __init__(self, name, floor, folder):
        self.name = name
        self.floor = floor
        self.folder = folder  # "engine/core/", or "engine/" for the files directly in engine/
        self.may_include = set()
        self.libraries = set()
        self.internal = {}  # header file name -> modules that may include it besides this one


def split_row(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def names(cell):
    cell = re.sub(r"\([^)]*\)", "", cell)  # remarks in parentheses
    return [n.strip().strip("`") for n in cell.split(",") if n.strip().strip("`") not in ("", "—", "-")]


def read_plan(doc):
    """The floor plan table: floor | module | folder | may include | libraries | internal headers."""
    lines = doc.read_text(encoding="utf-8").splitlines()
    try:
        start = next(i for i, l in enumerate(lines) if l.strip() == "### Floor plan")
    except StopIteration:
        sys.exit(f"{doc}: no \"### Floor plan\" section")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("|"):
            rows.append(split_row(line))
        elif rows:
            break  # the table has ended
    if len(rows) < 3 or rows[0][:6] != ["floor", "module", "folder", "may include", "libraries", "internal headers"]:
        sys.exit(f"{doc}: the floor plan table must start with the columns "
                 "floor | module | folder | may include | libraries | internal headers")
    modules = {}
    raw = []
    for cells in rows[2:]:
        if len(cells) < 6:
            sys.exit(f"{doc}: floor plan row has too few cells: {' | '.join(cells)}")
        floor, name, folder, may, libs, internal = cells[:6]
        name = name.strip("`")
        m = Module(name, int(floor), folder.split()[0].strip("`"))
        m.libraries = set(names(libs))
        for entry in [e.strip() for e in internal.split(";") if e.strip() not in ("", "—", "-")]:
            # "SceneAccess.h (also scene, engine)" or "PhysicsInternal.h, Geometry.h"
            also = re.search(r"\(also ([^)]*)\)", entry)
            for header in names(entry):
                m.internal[header] = set(names(also.group(1))) if also else set()
        modules[name] = m
        raw.append((m, may))
    for m, may in raw:
        for token in names(may):
            if token in ("every engine module", "everything"):
                m.may_include |= {o.name for o in modules.values() if o.floor < m.floor and
                                  (token == "everything" or o.folder.startswith("engine/"))}
            elif token not in modules:
                sys.exit(f"{doc}: {m.name} may include \"{token}\", which is no module of the plan")
            elif modules[token].floor >= m.floor:
                sys.exit(f"{doc}: {m.name} (floor {m.floor}) may not include {token} "
                         f"(floor {modules[token].floor}): a module includes only lower floors")
            else:
                m.may_include.add(token)
    for lib in set().union(*(m.libraries for m in modules.values())):
        if lib not in LIBRARIES:
            sys.exit(f"{doc}: unknown library \"{lib}\" (known: {', '.join(sorted(LIBRARIES))})")
    return modules


def module_of(path, modules):
    """The module of a repository-relative path ("engine/physics/Physics.h"), or None."""
    best = None
    for m in modules.values():
        folder = m.folder
        inside = path.startswith(folder) and (m.name != "engine" or "/" not in path[len(folder):])
        if inside and (best is None or len(folder) > len(best.folder)):
            best = m
    return best


def check(root, modules):
    problems = []
    for top in CHECKED:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            rel = path.relative_to(root).as_posix()
            own = module_of(rel, modules)
            if own is None:
                folder = rel.rsplit("/", 1)[0] + "/"
                problems.append(f"{rel}:1: {folder} has no row in the floor plan (docs/ARCHITECTURE.md)")
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, target = match.group(1) == '"', match.group(2)
                close = '"' if quoted else ">"
                where = f"{rel}:{number}: {match.group(1)}{target}{close}: "
                if quoted:
                    if "/" not in target and (path.parent / target).exists():
                        target = (path.parent / target).relative_to(root).as_posix()
                    problem = check_project_include(own, target, modules)
                else:
                    problem = check_library_include(own, target)
                if problem:
                    problems.append(where + problem)
    return problems


def check_project_include(own, target, modules):
    other = module_of(target, modules)
    if other is None:
        return "not a header of any module of the floor plan"
    header = target.rsplit("/", 1)[-1]
    if other is own:
        return None
    if other.name not in own.may_include:
        if other.floor >= own.floor:
            return (f"points up the floor plan: {own.name} (floor {own.floor}) may not include "
                    f"{other.name} (floor {other.floor})")
        return f"{own.name} may not include {other.name} (not in its row of the floor plan)"
    if header in other.internal and own.name not in other.internal[header]:
        return f"an internal header of {other.name}"
    return None


def check_library_include(own, target):
    for lib, pattern in LIBRARIES.items():
        if pattern.search(target):
            if lib in own.libraries:
                return None
            return f"{lib} belongs to the modules that list it; {own.name} does not"
    return None


def check_cmake(cmake, modules):
    """skorva_module(<name> <folder> ... DEPS <modules>...) may link only what the row allows."""
    problems = []
    text = cmake.read_text(encoding="utf-8")
    declared = set()
    for match in re.finditer(r"^skorva_module\(([^)]*)\)", text, re.M):
        words = match.group(1).split()
        name = words[0]
        declared.add(name)
        line = text.count("\n", 0, match.start()) + 1
        if name not in modules:
            problems.append(f"CMakeLists.txt:{line}: skorva_{name}: no module of that name in the floor plan")
            continue
        deps = words[words.index("DEPS") + 1:] if "DEPS" in words else []
        for dep in deps:
            if dep not in modules[name].may_include:
                problems.append(f"CMakeLists.txt:{line}: skorva_{name} links skorva_{dep}, "
                                f"which its row of the floor plan does not allow")
    for name in sorted(set(modules) - declared):
        problems.append(f"CMakeLists.txt:1: the floor plan's module {name} has no skorva_module library")
    return problems


def main():
    parser = argparse.ArgumentParser(description="Check #include lines against the floor plan.")
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    args = parser.parse_args()
    modules = read_plan(args.root / "docs" / "ARCHITECTURE.md")
    problems = []
    for folder in sorted(p for p in (args.root / "engine").iterdir() if p.is_dir()):
        rel = folder.relative_to(args.root).as_posix() + "/"
        if not any(m.folder == rel for m in modules.values()):
            problems.append(f"{rel}: an engine folder with no row in the floor plan")
    problems += check(args.root, modules) + check_cmake(args.root / "CMakeLists.txt", modules)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) against the floor plan in docs/ARCHITECTURE.md")
        return 1
    print(f"include floors: {len(modules)} modules, every include follows the plan")
    return 0


if __name__ == "__main__":
    sys.exit(main())
