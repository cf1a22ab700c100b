var L, M: TStringList; i: Integer;
begin
  L := TStringList.Create;
  try
    L.Add('pear'); L.Add('Apple'); L.Append('fig');
    L.Insert(1, 'kiwi');
    L.Delete(0);
    Writeln(L.CommaText + ' ' + IntToStr(L.IndexOf('APPLE')) + ' ' + IntToStr(L.IndexOf('pear')));
    L.Sorted := True;
    L.Add('banana');
    Writeln(L.CommaText);
    L.Text := 'a=1' + #13#10 + 'b=two words';
    Writeln(L.Values['b'] + '|' + L.Names[0] + '|' + IntToStr(L.Count));
    L.Values['c'] := '3';
    Writeln(L.CommaText);
    M := TStringList.Create;
    M.CommaText := 'x,"y z",w';
    L.Assign(M);
    L.Exchange(0, 2);
    for i := 0 to L.Count - 1 do Writeln(L.Strings[i]);
    M.Free;
  finally
    L.Free;
  end;
end.
