# A tour of korlix on examples/heater.smv, a hybrid model of a thermostat.
# Run it with scripts/run (or: build/bin/korlix -source examples/demo.cmd
# from the top of the tree).
echo "=== Read and compile the hybrid model: a network of one process"
korlix_read_model -i examples/heater.smv
korlix_compile_model
echo "=== Untime it (global time), compose it synchronously, make it monolithic"
korlix_untime_network -m timed
korlix_async2sync_network
korlix_net2mono
korlix_show_property
echo "=== Bounded model checking up to 5 steps: two invariants are violated,"
echo "=== each shown by a shortest counterexample over the model's own variables"
korlix_check_invar_bmc -k 5
echo "=== k-induction proves the remaining one"
# (An invariant that is not inductive on the untimed model may need -a,
# alternating time elapses and discrete steps, for k-induction to prove it.)
korlix_check_invar_bmc -i -k 5 -n 0
korlix_show_property
echo "=== LTL on the runs where time keeps elapsing: untime without the time"
echo "=== variable, then SMT bounded model checking with loops (-t sbmc would"
echo "=== use SBMC): F G !on fails with a lasso, G F on has no counterexample"
reset
korlix_read_model -i examples/heater.smv
korlix_compile_model
korlix_untime_network -m timed -n
korlix_async2sync_network
korlix_net2mono
korlix_check_ltl_bmc -k 6
echo "=== IC3 with implicit predicate abstraction proves the first invariant"
echo "=== without a bound"
reset
korlix_read_model -i examples/heater.smv
korlix_compile_model
korlix_untime_network -m timed
korlix_async2sync_network
korlix_net2mono
korlix_check_invar_ic3 -n 0
echo "=== LTL on the time-divergent runs by K-zeno with IC3 (one time variable:"
echo "=== untime with -d): G F on is proved; F G !on is refuted by a lasso along"
echo "=== which time keeps elapsing"
reset
korlix_read_model -i examples/heater.smv
korlix_compile_model
korlix_untime_network -m timed -d
korlix_async2sync_network
korlix_net2mono
korlix_check_ltl -n 3
korlix_check_ltl -n 4
quit
