program Test;
const Greeting = 'Hello';
var
  i, n: Integer;
  s: string;
  L: TStringList;

function Twice(x: Integer): Integer;
begin
  Result := x * 2;
end;

procedure Bump(var v: Integer);
begin
  Inc(v, 10);
end;

begin
  n := 0;
  for i := 1 to 5 do n := n + Twice(i);
  Bump(n);
  Writeln(Format('%s: %d %5.3d|%-4s|%x', [Greeting, n, 7, 'ab', 255]));
  L := TStringList.Create;
  try
    L.Add('b'); L.Add('a');
    L.Sort;
    Writeln(L.CommaText + ' ' + IntToStr(L.Count) + ' ' + L[0]);
    Script.ResultList.Add('first');
    Script.ResultList.AddStrings(L);
  finally
    L.Free;
  end;
  s := 'abc';
  s[2] := 'X';
  case s of 'aXc': Writeln('case ok'); else Writeln('case bad'); end;
  try
    i := 1 div (n - n);
  except
    on E: Exception do Writeln('caught: ' + E.Message);
  end;
  Writeln(Script.Params[0].Name + '=' + Script.Params[0].Value + ' ' + IntToStr(Script.ParamCount));
  Script.DoNotify(1, 'Name', n);
  Writeln(IntToStr(n));
end.
