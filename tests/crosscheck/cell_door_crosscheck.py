"""An R cell on hexagonal axes, typed with --cell --centring R, obverse and
reverse: the lattice answer of the JSON summary (the Niggli cell and the
Bravais type) against cctbx's for the same centred cell.

Run as `python3 cell_door_crosscheck.py CELLAN_BINARY`; exit status 0 when
every cell agrees, 1 on a disagreement, 77 when the libraries are missing.
"""

import json
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crosscheck_common as common  # noqa: E402


def cctbx_answer(a, c, reverse):
    from cctbx import crystal, sgtbx, uctbx
    from cctbx.sgtbx import bravais_types, lattice_symmetry
    info = sgtbx.space_group_info(group=sgtbx.space_group("R 1"))  # Hall symbol: obverse, hexagonal axes
    if reverse:
        # The reverse setting: the obverse one turned by 180 degrees about c.
        info = info.change_basis(sgtbx.change_of_basis_op("-x,-y,z"))
    symmetry = crystal.symmetry(unit_cell=uctbx.unit_cell((a, a, c, 90, 90, 120)), space_group_info=info)
    niggli = symmetry.niggli_cell()
    group = lattice_symmetry.group(niggli.unit_cell(), max_delta=0.1)
    symbol = str(bravais_types.bravais_lattice(number=sgtbx.space_group_info(group=group).type().number()))
    return niggli.unit_cell().parameters(), symbol


def main():
    common.require_libraries()
    binary = common.binary_from_arguments()
    emulator = os.environ.get("CELLAN_EMULATOR", "").split()
    rng = random.Random(20261225)
    # Corundum, calcite, hematite, and seeded cells from flat to long.
    cells = [(4.7589, 12.991), (4.9896, 17.0610), (5.0356, 13.7489)]
    cells += [(round(rng.uniform(3, 12), 4), round(rng.uniform(2, 40), 4)) for _ in range(20)]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="cellan-cell-door-") as scratch:
        summary = os.path.join(scratch, "summary.json")
        for a, c in cells:
            for reverse in (False, True):
                command = emulator + [binary, "--json", summary, "--limits", "0 0 0", "--dmin", "1"]
                if reverse:
                    # The reverse setting is told by a CIF's symmetry operations.
                    cif = os.path.join(scratch, "reverse.cif")
                    with open(cif, "w") as f:
                        f.write("data_reverse\n_cell_length_a %s(1)\n_cell_length_b %s(1)\n_cell_length_c %s(1)\n"
                                "_cell_angle_alpha 90.00(2)\n_cell_angle_beta 90.00(2)\n_cell_angle_gamma 120.00(2)\n"
                                "loop_\n_space_group_symop_operation_xyz\nx,y,z\nx+1/3,y+2/3,z+1/3\n"
                                "x+2/3,y+1/3,z+2/3\n" % (a, a, c))
                    command += ["--cif", cif]
                else:
                    command += ["--cell", "%s %s %s 90 90 120" % (a, a, c), "--errors", "0.0001 0.0001 0.0001 0.02 0.02 0.02",
                                "--centring", "R"]
                command.append(os.path.join(scratch, "report"))
                run = subprocess.run(command, capture_output=True, text=True)
                if run.returncode != 0:
                    print("a=%s c=%s: exit status %d: %s" % (a, c, run.returncode, run.stderr))
                    failures += 1
                    continue
                with open(summary) as f:
                    lattice = json.load(f)["lattice"]
                expected_cell, expected_type = cctbx_answer(a, c, reverse)
                got = lattice["niggliCell"]
                got_cell = [got[k] for k in ("a", "b", "c", "alpha", "beta", "gamma")]
                close = all(abs(x - y) <= (2e-4 * x if i < 3 else 5e-3) for i, (x, y) in
                            enumerate(zip(expected_cell, got_cell)))
                if not close or lattice["bravaisType"] != expected_type:
                    print("a=%s c=%s %s: cellan %s %s, cctbx %s %s" % (a, c, "reverse" if reverse else "obverse",
                          lattice["bravaisType"], got_cell, expected_type, list(expected_cell)))
                    failures += 1
    print("%d R cells on hexagonal axes, %d disagreements" % (len(cells), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
