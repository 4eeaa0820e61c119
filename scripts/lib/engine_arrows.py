#!/usr/bin/env python3
"""Fails when an arrow runs up between the engine's folders that declare libraries.

Two kinds of arrow are read: the links of the build (CMake's --graphviz output) and the
include lines of the engine's sources. Each arrow runs between home folders: the folder
whose CMakeLists.txt declares a library (shared/vxcc/router/route for vx_router_route);
a folder that declares several libraries counts once for each.
It is an error when
  - a library's files include a header of an engine library that the library does not
    link, directly or through others, or
  - two home folders reach each other, by links or by includes, directly or round a
    longer loop: one of the arrows runs up. Libraries in sub-folders of one engine folder
    may be linked from a third folder's library on both sides of it, as long as the
    libraries themselves never reach each other.
A file belongs to the library whose sources its folder holds (a library may gather
several folders); a folder that holds no sources belongs to the nearest one above it
that does. An include from or of a file outside every library counts for the engine
folder right below shared/vxcc/ that holds it.

usage: engine_arrows.py SOURCE_DIR CMAKE_GRAPHVIZ_DOT
"""
import os
import pathlib
import re
import sys

from libraries_dot import link_graph

ENGINE = "shared/vxcc"
LIBRARY = re.compile(r"\b(?:ypk_library|add_library)\(\s*([A-Za-z0-9_]+)")
GLOB = re.compile(r"\bfile\(\s*GLOB(?:_RECURSE)?\s+([A-Za-z0-9_]+)([^)]*)\)")
VARIABLE = re.compile(r"^\$\{([A-Za-z0-9_]+)\}$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"(' + ENGINE + r'/[^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def call_body(text, start):
    """The arguments of the CMake call whose opening parenthesis is at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
    return text[start + 1:]


def source_folders(lists, text, body):
    """The folders (relative to the project) whose sources one library call compiles."""
    here = lists.parent
    globs = {name: patterns.split() for name, patterns in GLOB.findall(text)}
    tokens = []
    for token in body.split():
        token = token.strip('"')
        variable = VARIABLE.match(token)
        tokens.extend(globs.get(variable.group(1), []) if variable else [token])
    folders = set()
    for token in tokens:
        token = token.strip('"')
        if not token.endswith(SOURCE_SUFFIXES):
            continue
        token = token.replace("${CMAKE_CURRENT_SOURCE_DIR}", str(here))
        path = pathlib.Path(token)
        if not path.is_absolute():
            path = here / path
        folders.add(pathlib.Path(os.path.normpath(path.parent)))
    return folders


def engine_libraries(source):
    """Maps each folder of the engine to the library that owns it, and each library the
    engine declares to its home folder below shared/vxcc/."""
    owners = {}
    homes = {}
    declared = {}
    for lists in sorted((source / ENGINE).rglob("CMakeLists.txt")):
        text = lists.read_text()
        home = lists.parent.relative_to(source).as_posix()
        for match in LIBRARY.finditer(text):
            name = match.group(1)
            homes[name] = home_of(home)
            declared.setdefault(home, []).append(name)
            body = call_body(text, text.index("(", match.start()))
            for folder in source_folders(lists, text, body):
                owners.setdefault(folder.relative_to(source).as_posix(), name)
            owners.setdefault(home, name)
    # A folder that declares several libraries holds one node for each.
    for home, names in declared.items():
        if len(names) > 1:
            for name in names:
                homes[name] = f"{home_of(home)} ({name})"
    return owners, homes


def owner_of(path, owners):
    folder = pathlib.PurePosixPath(path).parent
    while True:
        owner = owners.get(folder.as_posix())
        if owner or folder.as_posix() in (".", ""):
            return owner
        folder = folder.parent


def room_of(path):
    """The engine folder right below shared/vxcc/ that a path lies in."""
    return pathlib.PurePosixPath(path).relative_to(ENGINE).parts[0]


def home_of(folder):
    """A library's home folder as the messages name it: its path below shared/vxcc/."""
    return pathlib.PurePosixPath(folder).relative_to(ENGINE).as_posix()


def loops(edges):
    """The sets of nodes that reach each other round the edges' loops."""
    reach = reachable(edges)
    found = set()
    for node, ahead in reach.items():
        if node in ahead:
            found.add(frozenset(other for other in ahead if node in reach.get(other, ())))
    return sorted(found, key=sorted)


def reachable(edges):
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    reach = {}
    for start in graph:
        seen, todo = set(), [start]
        while todo:
            for nxt in graph.get(todo.pop(), ()):
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        reach[start] = seen
    return reach


def engine_includes(source):
    """(including file, included header) for every include of an engine header."""
    for path in sorted((source / ENGINE).rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            name = path.relative_to(source).as_posix()
            for header in INCLUDE.findall(path.read_text(errors="replace")):
                yield name, header


def check(source, graph):
    """The errors of the engine's arrows, as lines of text; none when all run one way."""
    owners, library_homes = engine_libraries(source)
    _, _, links = link_graph(graph, library_homes)
    depends = reachable(links)

    # Each arrow between two engine folders, with the first thing seen that makes it.
    arrows = {}
    for a, b in sorted(links):
        arrows.setdefault((library_homes[a], library_homes[b]), f"{a} links {b}")
    stray = {}
    for file, header in engine_includes(source):
        includer, included = owner_of(file, owners), owner_of(header, owners)
        ends = [library_homes[owner] if owner in library_homes else room_of(path)
                for owner, path in ((includer, file), (included, header))]
        arrows.setdefault(tuple(ends), f"{file} includes {header}")
        unlinked = included not in depends.get(includer, ())
        if includer and included and includer != included and unlinked:
            stray.setdefault((includer, included), []).append(f"{file} includes {header}")
    arrows = {(a, b): why for (a, b), why in arrows.items() if a != b}

    errors = []
    for (includer, included), lines in sorted(stray.items()):
        more = f", and {len(lines) - 1} more" if len(lines) > 1 else ""
        errors.append(f"{includer} includes headers of {included} but does not link it "
                      f"({lines[0]}{more})")
    for loop in loops(arrows):
        inside = [f"{a} -> {b} ({why})" for (a, b), why in sorted(arrows.items())
                  if a in loop and b in loop]
        errors.append(f"engine folders {' and '.join(sorted(loop))} reach each other, so one "
                      f"arrow runs up: " + "; ".join(inside))
    return errors


def main():
    errors = check(pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).read_text())
    for error in errors:
        print(f"engine arrows: {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
