#!/usr/bin/perl
# Reads a GEDCOM file with the Gedcom module for Perl (package libgedcom-perl) and, for every
# individual, its name, sex and birth date: the work the importer's benchmark compares it with.
# Prints the number of individuals read and how many had each of the three.
# Usage: perl bench/perl_gedcom.pl FILE.ged
use strict;
use warnings;
use Gedcom;

@ARGV == 1 or die "usage: perl_gedcom.pl FILE.ged\n";
my $ged = Gedcom->new(grammar_version => "5.5.1", gedcom_file => $ARGV[0]);
my ($count, $names, $sexes, $births) = (0, 0, 0, 0);
for my $i ($ged->individuals) {
  ++$count;
  my $name = $i->get_value("name");
  my $sex = $i->get_value("sex");
  my $birth = $i->get_value("birth date");
  ++$names if defined $name;
  ++$sexes if defined $sex;
  ++$births if defined $birth;
}
print "individuals: $count; with a name: $names, a sex: $sexes, a birth date: $births\n";
