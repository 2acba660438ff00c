a=3
l=0
l=0
l=0
