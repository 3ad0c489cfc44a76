// The BMC shell commands.
#ifndef CORE_BMC_BMC_CMD_H
#define CORE_BMC_BMC_CMD_H

class VamorEnv;
class Prop;

void Bmc_add_commands(VamorEnv* env);
void Bmc_remove_commands(VamorEnv* env);
void Sbmc_add_commands(VamorEnv* env);
void Sbmc_remove_commands(VamorEnv* env);
int Sbmc_CommandCheckLtlspecSbmcInc(VamorEnv* env, int argc, char** argv);

/* Status codes of the option parser. */
enum { BMC_CMD_ERROR = 0, BMC_CMD_HELP = 4, BMC_CMD_OK = 5 };
/* The shared option parser of the BMC LTL and invariant commands; an
   option is accepted only when its slot is given. */
int Bmc_Cmd_options_handling(VamorEnv* env, int argc, char** argv, int prop_type, Prop** prop, int* k, int* l,
                             char** algorithm, char** strategy, char** dimacs_file, bool* extra_step, int* step);

/* 0 when "bmc_setup" has run (or waits for the cone of influence and
   `forced` is false); else 1 after saying which step is missing. */
int cmd_check_bmc_setup(VamorEnv* env, bool forced);

int Bmc_CommandBmcSetup(VamorEnv* env, int argc, char** argv);
int Bmc_CommandGenLtlspecBmc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandGenLtlspecBmcOnepb(VamorEnv* env, int argc, char** argv);
int Bmc_CommandCheckLtlspecBmc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandCheckLtlspecBmcOnepb(VamorEnv* env, int argc, char** argv);
int Bmc_CommandCheckLtlspecBmcInc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandGenInvarBmc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandCheckInvarBmc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandCheckInvarBmcInc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandCheckPslspecBmc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandCheckPslspecBmcInc(VamorEnv* env, int argc, char** argv);
int Bmc_CommandBmcTestTableau(VamorEnv* env, int argc, char** argv);

#endif
