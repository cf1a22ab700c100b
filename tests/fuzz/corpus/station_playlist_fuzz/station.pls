[playlist]
NumberOfEntries=3
File2=http://two.example/stream
Title2=Two
File1 = http://one.example:8000/;stream.mp3
file3=relative/three.aac
Length1=-1
Version=2
