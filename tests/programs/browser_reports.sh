# shellcheck shell=bash
# Sourced by the checks that read what a checker page in a browser reported (one line
# "TAG key=value ..." a report, in $results): the sample GEDCOM of the gramps package and the
# comparison of a report with what it must say. A failed comparison is said and sets fail=1.

# The gramps sample (ASCII names, Scandinavian places): GENLIST_SAMPLE_GEDCOM_DIR's
# gramps-sample.ged, or the one the gramps package installs; sets `sample`, empty for none.
find_gramps_sample() {
  sample=
  for f in "${GENLIST_SAMPLE_GEDCOM_DIR:-}/gramps-sample.ged" \
    /usr/share/doc/gramps/example/gedcom/sample.ged; do
    [ -s "$f" ] && sample=$f && break
  done
}

expect() {  # TAG KEY=VALUE...: each must be in the report
  local tag=$1 line
  shift
  line=$(grep "^$tag " "$results" || true)
  for want in "$@"; do
    case " $line " in
      *" $want "*) ;;
      *) echo "FAIL: $tag: expected $want"; fail=1 ;;
    esac
  done
}
