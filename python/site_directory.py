"""Prints where `cmake --install` puts the module for an install prefix.

    site_directory.py PREFIX

A site directory of this interpreter under PREFIX, so that the module
imports without PYTHONPATH: on Debian /usr/local/lib/python3.X/dist-packages
for /usr/local, /usr/lib/python3/dist-packages for /usr, the user's site
directory for ~/.local. Of those under PREFIX, the one directly below it
(lib/...) is taken, not one under a deeper prefix (PREFIX/local/...). For any
other prefix, PREFIX/lib/python3.X/site-packages, which then goes into
PYTHONPATH.
"""
import os
import site
import sys
import sysconfig

prefix = os.path.realpath(os.path.abspath(os.path.expanduser(sys.argv[1])))
directories = list(site.getsitepackages())
if site.ENABLE_USER_SITE is not False:
    directories.append(site.getusersitepackages())
under = []
for d in directories:
    real = os.path.realpath(d)
    if os.path.commonpath([real, prefix]) == prefix:
        relative = os.path.relpath(real, prefix)
        under.append((not relative.startswith("lib" + os.sep), d))
if under:
    print(min(under, key=lambda x: x[0])[1])
else:
    print(sysconfig.get_path("platlib", "posix_prefix", vars={"platbase": prefix, "base": prefix}))
