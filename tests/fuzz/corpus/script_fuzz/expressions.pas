begin
  Writeln((1 + 2) * 3 div 4 mod 5 shl 1 shr 1);
  if not (True and False) or (1 <> 2) xor (3 >= 4) then Writeln(#65#$42 + 'c');
end.
