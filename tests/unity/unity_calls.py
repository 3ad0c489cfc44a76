#!/usr/bin/env python3
"""Finds calls that a batched unit sent to another file's helper.

The build compiles several files of a library (or of a test executable) as
one unit. A function that a file keeps to itself (static, or in an
anonymous namespace) is then visible to the files after it in the unit: if
a later file has a helper of the same name but other parameters, its calls
may pick the earlier file's helper, compile and do something else. Such a
call can only happen in a batch: in its own unit a file sees no other
file's internal functions. The debug information of an optimised unit
records every call that was inlined with the function called and the file
of the call, so this script reads it (readelf) and reports each inlined
call of an internal function of one .cpp file from another .cpp file that
has an internal function of that name too (the calls that only a batch can
send astray; a call that was not inlined leaves no such record).

usage: unity_calls.py OBJECT...        report such calls, status 1 if any
       unity_calls.py --build DIR      the same over DIR's batched units
       unity_calls.py --self-test SRC  compiles SRC's two-file fixture as one
                                        unit: the call must be reported
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

ENTRY = re.compile(r'^\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\)')
ATTR = re.compile(r'^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*:\s*(.*)$')
DIR_ROW = re.compile(r'^\s+(\d+)\t(?:\(indirect (?:line )?string, offset: 0x[0-9a-f]+\): )?(.*)$')
FILE_ROW = re.compile(r'^\s+(\d+)\t(\d+)\t(?:\(indirect (?:line )?string, offset: 0x[0-9a-f]+\): )?(.*)$')
SOURCES = ('.cpp', '.c', '.cc')


def file_tables(obj):
    """The file names of each line table of obj (one per unit), as paths."""
    out = subprocess.run(['readelf', '--debug-dump=line', obj], capture_output=True, text=True,
                         check=True).stdout
    tables, dirs, files, mode = [], [], [], None
    for line in out.splitlines():
        if 'The Directory Table' in line:
            if files:
                tables.append(files)
            dirs, files, mode = [], [], 'dir'
        elif 'The File Name Table' in line:
            mode = 'file'
        elif line.strip().startswith('Line Number Statements') or not line.strip():
            mode = None if line.strip() else mode
        elif mode == 'dir':
            m = DIR_ROW.match(line)
            if m:
                dirs.append(m.group(2).strip())
        elif mode == 'file':
            m = FILE_ROW.match(line)
            if m:
                d = int(m.group(2))
                base = dirs[d] if d < len(dirs) else ''
                files.append(os.path.normpath(os.path.join(base, m.group(3).strip())))
    if files:
        tables.append(files)
    return tables


def cross_calls(obj):
    tables = file_tables(obj)
    out = subprocess.run(['readelf', '--debug-dump=info', obj], capture_output=True, text=True,
                         check=True).stdout
    unit = -1
    entries = []  # (unit, offset, tag, attributes)
    for line in out.splitlines():
        m = ENTRY.match(line)
        if m:
            if m.group(3) == 'DW_TAG_compile_unit':
                unit += 1
            entries.append((unit, int(m.group(2), 16), m.group(3), {}))
            continue
        m = ATTR.match(line)
        if m and entries:
            entries[-1][3][m.group(1)] = m.group(2).strip()

    def path(u, index):
        files = tables[u] if 0 <= u < len(tables) else []
        i = int(index)
        return files[i] if i < len(files) else '?'

    internal = {}
    for u, off, tag, a in entries:
        if tag == 'DW_TAG_subprogram' and 'DW_AT_decl_file' in a and 'DW_AT_external' not in a \
                and 'DW_AT_specification' not in a:
            internal[off] = (u, a.get('DW_AT_name', '?').split(': ')[-1], a['DW_AT_decl_file'])
    # The names each file of a unit gives functions of its own. A call goes
    # astray only where the calling file has a helper of the name too (alone,
    # its call went there); other calls into another file's code (a virtual
    # function of a class there, devirtualised and inlined) are no clash.
    own = set()
    for du, name, decl in internal.values():
        own.add((du, name, path(du, decl)))
    found = []
    for u, off, tag, a in entries:
        if tag != 'DW_TAG_inlined_subroutine' or 'DW_AT_call_file' not in a:
            continue
        m = re.search(r'<0x([0-9a-f]+)>', a.get('DW_AT_abstract_origin', ''))
        if not m or int(m.group(1), 16) not in internal:
            continue
        du, name, decl = internal[int(m.group(1), 16)]
        defined, called = path(du, decl), path(u, a['DW_AT_call_file'])
        if defined != called and defined.endswith(SOURCES) and called.endswith(SOURCES) \
                and (u, name, called) in own and not name.startswith(('operator', '~')):
            found.append((name, defined, called))
    return sorted(set(found))


def report(objs):
    bad = 0
    for obj in objs:
        for name, defined, called in cross_calls(obj):
            bad += 1
            print(f'{obj}: {name}, defined in {defined}, called from {called}')
    print(f'unity_calls: {len(objs)} units read, {bad} calls to another file\'s helper')
    return bad


def main(argv):
    if len(argv) == 3 and argv[1] == '--build':
        objs = sorted(glob.glob(os.path.join(argv[2], '**', 'Unity', '*.o'), recursive=True))
        if not objs:
            print('unity_calls: no batched units in ' + argv[2])
            return 0
        return 1 if report(objs) else 0
    if len(argv) == 3 and argv[1] == '--self-test':
        fixture = os.path.abspath(argv[2])
        with tempfile.TemporaryDirectory() as tmp:
            unit = os.path.join(tmp, 'unit.cxx')
            with open(unit, 'w') as f:
                for name in ('first.cpp', 'second.cpp'):
                    f.write(f'#include "{os.path.join(fixture, name)}"\n')
            obj = os.path.join(tmp, 'unit.o')
            subprocess.run(['c++', '-std=c++20', '-O2', '-g1', '-c', unit, '-o', obj], check=True)
            calls = cross_calls(obj)
            want = ('scaled', os.path.join(fixture, 'first.cpp'), os.path.join(fixture, 'second.cpp'))
            if want not in calls:
                print('unity_calls: the fixture\'s call into the other file was not found: ', calls)
                return 1
            if len(calls) != 1:
                print('unity_calls: calls reported that the fixture does not make: ', calls)
                return 1
            print('unity_calls: the fixture\'s call into the other file is found, and only it')
            return 0
    if len(argv) >= 2 and not argv[1].startswith('-'):
        return 1 if report(argv[1:]) else 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
