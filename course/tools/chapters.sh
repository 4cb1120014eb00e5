# Which chapters the builder installs and which it packs (sourced by course/build).
#
# downloaded ID: true when the program counts chapter ID as downloaded (a letter first, or 5 and
# then not 0), so the builder makes it a package under Netpacks/ID/ as the lesson server offers it,
# holding its data file, its library and its grammars. Chapter 51, the simulations' chapter that
# the program opens by number, is the exception: it is installed like 00-50 (and the program's
# first start records it among the downloaded chapters, as it does any such file).
# course/tools/coursedata.py (is_downloaded) holds the same rule.
downloaded() {
    case "$1" in
        51) false ;;
        [0-9]*) [ "${1:0:1}" = 5 ] && [ "${1:1:1}" != 0 ] ;;
        *) true ;;
    esac
}
