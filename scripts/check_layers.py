#!/usr/bin/env python3
"""Layer check of the solver's folders.

Reads a source tree and maps every file under solver/ to one folder of the layering: by its path
(solver/<folder>/..., solver/<folder>/tests/...), or, for files flat in solver/ and solver/tests/, by a
table of files and folders in the --plan file. The folders, their layers and what each may include come
from the table of folders and layers in the --plan file (docs/architecture.md).

Reports
  * every include of a library file (not a test) that goes up the layering or sideways to a
    folder of the same layer ("up" / "sideways"), with the file, the line and the header;
  * cycles between folders in the include graph of the library files;
  * files of solver/ that the plan does not assign, and plan rows without a file (files flat in solver/);
  * test files that include a folder above their own or beside it (allowed: a test program links
    what it needs; listed so that the plan can say where each test goes);
  * routines and member functions defined in a source of one folder but declared in a header of
    another (a library then holds what a lower one declares: the static link order breaks);
  * with --objects BUILD_DIR: every undefined symbol of a library object that is defined in an
    object of a folder the object's folder may not use (the links the linker would refuse once the
    folders are libraries linked in layer order).  Weak definitions (inline functions, templates)
    are not counted as definitions.

Exit status 0 when no up/sideways include, no cycle and no unassigned file was found, else 1.

Usage: check_layers.py TREE --plan docs/architecture.md [--objects BUILD_DIR] [--summary]
"""
import argparse
import collections
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDER_ROW = re.compile(r'^\|\s*`([a-z_]+)/`\s*\|\s*(\d+)\s*\|')
FILE_ROW = re.compile(r'^\|\s*`(solver/[^`]+)`\s*\|\s*`([a-z_]+)/`\s*\|')
SOURCE_EXT = ('.cpp', '.hpp', '.h', '.f90')


def read_plan(path):
    layers, files = {}, {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = FOLDER_ROW.match(line)
            if m:
                layers[m.group(1)] = int(m.group(2))
                continue
            m = FILE_ROW.match(line)
            if m:
                files[m.group(1)] = m.group(2)
    if not layers:
        sys.exit('check_layers: no folder table in ' + path)
    return layers, files


def solver_files(tree):
    out = []
    root = os.path.join(tree, 'solver')
    for d, _, names in os.walk(root):
        for n in names:
            if n.endswith(SOURCE_EXT):
                out.append(os.path.relpath(os.path.join(d, n), tree).replace(os.sep, '/'))
    return sorted(out)


def folder_of(rel, layers, table):
    """(folder, is_test) of a file path relative to the tree, or (None, is_test)."""
    parts = rel.split('/')
    is_test = 'tests' in parts[1:]
    if len(parts) >= 3 and parts[1] in layers:          # moved: solver/<folder>/...
        return parts[1], is_test
    return table.get(rel), is_test                      # flat: by the plan's table


def includes(tree, rel):
    out = []
    with open(os.path.join(tree, rel), encoding='utf-8', errors='replace') as f:
        for no, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            if '/' not in name:      # beside the including file
                name = os.path.normpath(os.path.join(os.path.dirname(rel), name)).replace(os.sep, '/')
            if name.startswith('solver/'):
                out.append((no, name))
    return out


DECL_FN = re.compile(r'^(?:\[\[nodiscard\]\]\s*)?(?:inline\s+|static\s+)?[A-Za-z_][\w:<>,&*\s]*?[\s&*]([A-Za-z_]\w*)\s*\(', re.M)
DECL_TYPE = re.compile(r'^(?:struct|class)\s+([A-Za-z_]\w*)\s*(?:final\s*)?[:{]', re.M)
DEF_MEMBER = re.compile(r'^[A-Za-z_][\w:<>,&*\s]*?\b([A-Z][A-Za-z0-9_]*)::([A-Za-z_]\w*)\s*\(', re.M)
DEF_FN = re.compile(r'^(?:\[\[nodiscard\]\]\s*)?[A-Za-z_][\w:<>,&*\s]*?[\s&*]([A-Za-z_]\w*)\s*\([^;]*?\)\s*(?:const\s*)?\{', re.M)


def strip_anonymous(text):
    """The text without the bodies of anonymous namespaces (their routines are the file's own)."""
    out, i = [], 0
    while True:
        j = text.find('namespace {', i)
        if j < 0:
            out.append(text[i:])
            return ''.join(out)
        out.append(text[i:j])
        depth, k = 0, text.index('{', j)
        while k < len(text):
            if text[k] == '{':
                depth += 1
            elif text[k] == '}':
                depth -= 1
                if depth == 0:
                    break
            k += 1
        i = k + 1


def misplaced_definitions(tree, files, layers, table):
    """(source, its folder, name, header folder) for definitions away from their declaration."""
    fn_home, type_home = collections.defaultdict(set), collections.defaultdict(set)
    for rel in files:
        if not rel.endswith('.hpp') or '/tests/' in rel:
            continue
        f, _ = folder_of(rel, layers, table)
        text = open(os.path.join(tree, rel), encoding='utf-8', errors='replace').read()
        for m in DECL_FN.finditer(text):
            fn_home[m.group(1)].add(f)
        for m in DECL_TYPE.finditer(text):
            type_home[m.group(1)].add(f)
    out = []
    for rel in files:
        if not rel.endswith('.cpp') or '/tests/' in rel:
            continue
        f, _ = folder_of(rel, layers, table)
        text = strip_anonymous(open(os.path.join(tree, rel), encoding='utf-8', errors='replace').read())
        for m in DEF_MEMBER.finditer(text):
            homes = type_home.get(m.group(1), set())
            if len(homes) == 1 and f not in homes:
                out.append((rel, f, m.group(1) + '::' + m.group(2), next(iter(homes))))
        for m in DEF_FN.finditer(text):
            name = m.group(1)
            if name in ('if', 'for', 'while', 'switch', 'return', 'main'):
                continue
            homes = fn_home.get(name, set())
            if len(homes) == 1 and f not in homes:
                out.append((rel, f, name, next(iter(homes))))
    return sorted(set(out))


def cycles(edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on, comps = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return comps


def nm_symbols(obj):
    res = subprocess.run(['nm', '--defined-only', '-P', obj], capture_output=True, text=True)
    defined = set()
    for line in res.stdout.splitlines():
        f = line.split()
        if len(f) >= 2 and f[1] in 'TDBR':               # strong definitions only
            defined.add(f[0])
    res = subprocess.run(['nm', '--undefined-only', '-P', obj], capture_output=True, text=True)
    undefined = {line.split()[0] for line in res.stdout.splitlines() if line.split()}
    return defined, undefined


def demangle(names):
    if not names:
        return {}
    res = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True, text=True)
    return dict(zip(names, res.stdout.splitlines()))


def symbol_check(build, tree, files, layers, table):
    by_base = {}
    for rel in files:
        if rel.endswith('.cpp') and '/tests/' not in rel:
            by_base.setdefault(os.path.basename(rel), []).append(rel)
    objs = {}
    solver_build = os.path.join(build, 'solver')
    for d, _, names in os.walk(solver_build):
        if not re.search(r'kelvo_solver[a-z_]*\.dir', d):
            continue
        for n in names:
            if n.endswith('.cpp.o'):
                base = n[:-2]
                rels = by_base.get(base, [])
                if len(rels) == 1:
                    objs[os.path.join(d, n)] = rels[0]
    definer, needs = {}, {}
    for obj, rel in objs.items():
        d, u = nm_symbols(obj)
        for s in d:
            definer[s] = rel
        needs[rel] = u
    bad = []
    for rel, und in needs.items():
        f, _ = folder_of(rel, layers, table)
        for s in und:
            g_rel = definer.get(s)
            if not g_rel:
                continue
            g, _ = folder_of(g_rel, layers, table)
            if f and g and g != f and layers[g] >= layers[f]:
                bad.append((rel, f, g_rel, g, s))
    names = demangle(sorted({b[4] for b in bad}))
    return [(a, b, c, d, names.get(s, s)) for a, b, c, d, s in sorted(bad)], len(objs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('tree')
    ap.add_argument('--plan', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'docs', 'architecture.md'))
    ap.add_argument('--objects', help='build folder whose solver objects are checked with nm')
    ap.add_argument('--summary', action='store_true', help='counts only, no per-include lines')
    a = ap.parse_args()

    layers, table = read_plan(a.plan)
    files = solver_files(a.tree)
    present = set(files)
    fail = False

    unassigned = [r for r in files if folder_of(r, layers, table)[0] is None]
    moved = any(r.split('/')[1] in layers for r in files if r.count('/') >= 2)
    if unassigned:
        fail = True
        print('Files the plan does not assign (%d):' % len(unassigned))
        for r in unassigned:
            print('  ' + r)
    if not moved:
        missing = sorted(r for r in table if r not in present)
        if missing:
            print('Plan rows without a file in the tree (%d; new files of the splits):' % len(missing))
            for r in missing:
                print('  ' + r)

    breaks, test_up, edges = [], [], collections.defaultdict(set)
    for rel in files:
        if rel.endswith('.f90'):
            continue
        f, is_test = folder_of(rel, layers, table)
        if f is None:
            continue
        for no, inc in includes(a.tree, rel):
            if inc not in present:
                continue
            g, g_test = folder_of(inc, layers, table)
            if g is None or g == f:
                continue
            if is_test:
                if layers[g] >= layers[f]:
                    test_up.append((rel, f, no, inc, g))
                continue
            edges[f].add(g)
            if layers[g] > layers[f]:
                breaks.append(('up', rel, f, no, inc, g))
            elif layers[g] == layers[f]:
                breaks.append(('sideways', rel, f, no, inc, g))

    if breaks:
        fail = True
        print('\nIncludes that break the layering (%d):' % len(breaks))
        if not a.summary:
            for kind, rel, f, no, inc, g in breaks:
                print('  %-8s %s:%d (%s) -> %s (%s)' % (kind, rel, no, f, inc, g))
        pairs = collections.Counter((f, g) for _, _, f, _, _, g in breaks)
        print('  by folder pair: ' + ', '.join('%s->%s %d' % (f, g, n) for (f, g), n in sorted(pairs.items())))
    else:
        print('\nNo include goes up the layering or sideways.')

    comps = cycles(edges)
    if comps:
        fail = True
        print('\nCycles between folders: ' + '; '.join(' <-> '.join(c) for c in comps))
    else:
        print('No cycle between folders.')

    if test_up:
        print('\nTest files that include a folder above their own or beside it (%d includes; a test program links\n'
              'what it includes, so these are allowed, and listed for the plan):' % len(test_up))
        if not a.summary:
            for rel, f, no, inc, g in test_up:
                print('  %s:%d (%s) -> %s (%s)' % (rel, no, f, inc, g))

    misplaced = misplaced_definitions(a.tree, files, layers, table)
    if misplaced:
        fail = True
        print('\nDefinitions away from the folder of their declaration (%d):' % len(misplaced))
        for rel, f, name, g in misplaced:
            print('  %s (%s) defines %s, declared in %s/' % (rel, f, name, g))
    else:
        print('Every routine is defined in the folder of its header.')

    outside = collections.Counter()
    for d in ('apps', 'bench', 'examples', 'cmake', 'stru', 'snapshots', 'fourier', 'setup', 'results'):
        root = os.path.join(a.tree, d)
        for dd, _, names in os.walk(root):
            for n in names:
                if n.endswith(SOURCE_EXT):
                    rel = os.path.relpath(os.path.join(dd, n), a.tree)
                    outside[d] += len(includes(a.tree, rel))
    print('\nInclude lines of solver headers outside solver/: ' +
          (', '.join('%s %d' % kv for kv in sorted(outside.items()) if kv[1]) or 'none'))

    if a.objects:
        bad, nobj = symbol_check(a.objects, a.tree, files, layers, table)
        print('\nSymbols of %d library objects used against the layering (%d):' % (nobj, len(bad)))
        for rel, f, g_rel, g, s in bad:
            print('  %s (%s) uses %s defined in %s (%s)' % (rel, f, s, g_rel, g))
        if bad:
            fail = True
    return 1 if fail else 0


if __name__ == '__main__':
    sys.exit(main())
