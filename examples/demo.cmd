# A short tour of the korlix command shell.
echo "=== Commands of this shell:"
help
echo "=== Options are shell variables: verbose_level is $verbose_level"
set verbose_level 1
echo "=== ... and now it is $verbose_level"
unset verbose_level
echo "=== Aliases:"
alias greet "echo hello from an alias; echo and its second command:"
greet
alias
echo "=== User variables:"
set project korlix
echo "project = $project"
unset project
echo "=== Timing:"
time
quit
