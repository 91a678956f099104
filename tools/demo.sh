#!/bin/sh
# The demo installation of `make run`: makes ./demo once (an existing one is
# left as it is, only its program links are refreshed), then starts work on
# terminal 1 in this terminal, so that the selection list appears.
#
#   tools/demo.sh [BUILD]   BUILD: the build directory (default "build"),
#                           relative to the source tree or absolute
#
# Nothing is built here: `make run` builds first. QX_DEMO_DIR names another
# place for the installation (the tests use it).
#
# The installation, made with the system's own programs:
#   A/          the program drive (and every other drive): links to BUILD/bin/*
#   SYSPAR      QXINIT answered for the ANSI terminal, home position 1,1, no
#               colours, a parallel printer; every other answer its default
#   SETTINGS    the defaults of the start of work, readable only by the owner
#   the new-installation files of QXNEWINS
#   A/QXIFORM.DAT a sample claim-form variable list (tools/QXIFORM.SAMPLE)
#   doctor 1 of the practice with its zip, recorded through the selection
#               list and the doctor information, as a user would
set -eu

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
/*) ;;
*) build=$src/$build ;;
esac
bin=$build/bin
demo=${QX_DEMO_DIR:-$src/demo}

for p in QXINIT QXNEWINS QXSTART QXMSLT QXDI QXRESET; do
    if [ ! -x "$bin/$p" ]; then
        echo "demo: $bin/$p is missing: build first (make run does)" >&2
        exit 1
    fi
done

# The practice's files are its own: nobody outside the owner's group reads
# them (a demo made before this rule is made private too).
umask 007
mkdir -p "$demo/A"
chmod -R o-rwx "$demo"
cd "$demo"

# The program drive: every built program, linked afresh each time.
for p in "$bin"/*; do
    [ -f "$p" ] && [ -x "$p" ] && ln -sfn "$p" "A/$(basename "$p")"
done

if [ ! -s SYSPAR ]; then
    echo "demo: making the installation in $demo"
    # Two pages of explanation; terminal 12 (ANSI) with home position 1 and no
    # colours; timing factor and list limit as they are; a parallel printer;
    # every drive A, confirmed.
    printf '\r\r12\r1\rN\r\r\r2\r\r\r\r\r\r\r\rY\r' | A/QXINIT >QXINIT.log 2>&1 || {
        echo "demo: QXINIT failed, see $demo/QXINIT.log" >&2
        exit 1
    }
fi

if [ ! -f SETTINGS ]; then
    (
        umask 077
        cat >SETTINGS <<'EOF'
# Settings of the start of work on a terminal (QXSTART); see docs/installation.md.
SecurityCode=VELMIRA
AuthorizedCodes=PL,RN,ML,AL,AS,RL,IC,IL,PC,PV,ZC,DL,DS,CD,FR,PS,NP,PI,DI,AC,BA,PP,SB,TR,AF,AR,PR,CP,BR,CB,EF,BI,SC,AD
Terminals=2
MasterSecurity=
EOF
    )
fi
chmod 600 SETTINGS

# The claim-form variable list is the practice's own; the demo gets a
# made-up sample (its definitions say so) for the layout editor QXCFORM.
[ -f A/QXIFORM.DAT ] || cp "$src/tools/QXIFORM.SAMPLE" A/QXIFORM.DAT

A/QXNEWINS >QXNEWINS.log 2>&1 || {
    echo "demo: QXNEWINS failed, see $demo/QXNEWINS.log" >&2
    exit 1
}

# A terminal left marked by work that ended without "EX" (the window closed)
# is taken over by QXSTART itself; one where work is going on (a first
# `make run` still open) is refused by it, and nothing here resets it.

# Doctor 1 of the practice: typed into the doctor information through the
# selection list (its zip recorded in the zip list on the way), then "EX".
# Each answer ends in CR LF, which the programs take as one Enter, so that no
# byte of the next answer is read ahead by a program that then chains.
doctors=A/DOCTORS
if [ "$(wc -c <"$doctors")" -le 255 ]; then
    printf '%s\r\n' DI AD "JANE ROE MD" "ROE FAMILY PRACTICE" "1 MAIN STREET" 94110 \
        "SAN FRANCISCO" CA Y "415-555-0100" "" "" "" "" "" "" "" Y "" EX |
        A/QXSTART 1 >DOCTOR.log 2>&1 || true
    if [ "$(wc -c <"$doctors")" -le 255 ]; then
        echo "demo: the demo doctor was not recorded, see $demo/DOCTOR.log" >&2
    fi
fi

exec A/QXSTART 1
