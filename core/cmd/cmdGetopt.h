// The option scanner of the shell commands: like getopt, restarted with
// cmd_getopt_reset before each command parses its words.  An unknown letter
// prints "%s: unknown option %c\n" and a missing argument "%s: %c requires
// an argument\n" on the standard error; both return '?'.  "--" ends the
// options; EOF when there are no more.
#pragma once

extern char* cmd_optarg;
extern int cmd_optind;

void cmd_getopt_reset();
int cmd_getopt(int argc, char* const* argv, const char* optstring);
