echo "korlix demo script"
quit
