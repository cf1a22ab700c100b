program UpdateCheck;
const
  Base = 'http://update.example.org/';
var
  Links: TStringList;
  i, Code: Integer;
  Name, Mode: string;

function Installed(const Line: string): Boolean;
var Log: TStringList;
begin
  Result := False;
  Log := TStringList.Create;
  try
    try
      Log.LoadFromFile(Script.Params[1].Value);
      Result := Log.IndexOf(Line) >= 0;
    except
      on E: Exception do Writeln('no update log: ' + E.Message);
    end;
  finally
    Log.Free;
  end;
end;

begin
  Mode := Script.Params[0].Value;
  Links := TStringList.Create;
  try
    Script.AddToInclude('.zip');
    if not Script.GetFullHREFinList(Base + 'downloads.htm', Links, True) then Exit;
    for i := Links.Count - 1 downto 0 do begin
      Name := ExtractFileName(Links[i]);
      case Mode of
        'UPDATECHECK': if Installed(Name) then Continue;
        'Lame': if Pos('lame', LowerCase(Name)) = 0 then Continue;
      else
        Break;
      end;
      Script.DoNotify(1, ChangeFileExt(Name, ''), Code);
      Script.DoNotify(2, Links[i], Code);
      Script.DoNotify(6, 'J', Code);
      Script.DoNotify(8, Format('{Zip}%s -> {App}%s', [Name, Name]), Code);
      repeat Inc(Code) until Code > 3;
      Break;
    end;
  finally
    Links.Free;
  end;
end.
