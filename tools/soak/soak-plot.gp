# The four sampled series of a tradeshell-soak run over time, one panel each:
#   gnuplot -e "csv='soak.csv'; png='soak.png'" tools/soak/soak-plot.gp
if (!exists("csv")) csv = 'soak.csv'
if (!exists("png")) png = 'soak.png'
set terminal pngcairo size 1200,900 font ",10"
set output png
set datafile separator ","
set key autotitle columnhead
set multiplot layout 4,1 title "tradeshell-soak: ".csv
set xlabel "seconds"
set grid
set lmargin 12
set yrange [0:*]
# Room above the highest value for the key.
set offsets 0, 0, graph 0.25, 0
set key top left opaque
plot csv using 1:2 with lines lw 1.5 title "open descriptors"
plot csv using 1:3 with lines lw 1.5 title "threads"
plot csv using 1:($4/1024) with lines lw 1.5 title "resident memory (MiB)"
plot csv using 1:5 with lines lw 1.5 title "live packets"
unset multiplot
