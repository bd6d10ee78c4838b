ALTER DOMAIN KV_TEXT TYPE VARCHAR(60);
alter table KV_KUNDE add  ORT KV_NAME;
CREATE TABLE KV_NEU (
   ID KV_ID NOT NULL,
   CONSTRAINT PK_KV_NEU PRIMARY KEY (ID)
);
CREATE UNIQUE  INDEX IDX_KV_POSTEN_SCHLUESSEL on KV_POSTEN (SCHLUESSEL);
alter table H$KV_KUNDE add  ORT KV_NAME;
commit;
DROP TRIGGER DBTR_ENDE;
DROP TRIGGER KV_KUNDE_AU;
DROP TRIGGER KV_KUNDE_BI;
DROP TRIGGER KV_KUNDE_H$;
DROP VIEW KV_V_KUNDE;
drop procedure KVP_SETZE;
drop procedure KVP_HIST_JOB;
drop procedure KVP_HIST_KUNDE;
commit;
DROP FUNCTION KV_PLUS;
drop external function KV_EXT;
DROP EXCEPTION KV_ERROR_TEST;
commit;
CREATE EXCEPTION KV_ERROR_TEST 'Zeichen schon vorhanden';
declare external function KV_EXT INTEGER, CSTRING(40)  returns INTEGER by value entry_point 'KV_EXT' module_name 'kv_udf';
 
SET TERM ^;
CREATE FUNCTION KV_PLUS (A1 KV_ID, A2 INTEGER) RETURNS KV_ID AS
begin
  return A1 + A2;
end
^
SET TERM ;^
 
SET TERM ^;
CREATE PROCEDURE KVP_HIST_KUNDE
(
  aH$_ID H$_ID,
  H$_TYP H$_TYP,
  H$_JOB H$_ID
)
as
declare variable ID KV_ID;
declare variable NAME KV_NAME;
declare variable WERT KV_WERT;
declare variable AKTIV KV_KZ;
declare variable ORT KV_NAME;
begin
  select ID,NAME,WERT,AKTIV,ORT
    from KV_KUNDE where ID=:aH$_ID
    into ID,NAME,WERT,AKTIV,ORT;
  if (ID is not null) then begin
    insert into H$KV_KUNDE(H$_ID,H$_ZEIT,H$_TYP,ID,NAME,WERT,AKTIV,ORT,H$_JOB)
      values(gen_id(H$KV_KUNDE,1),current_time,:H$_TYP,:ID,:NAME,:WERT,:AKTIV,:ORT,:H$_JOB);
  end
end
^
SET TERM ;^
 
SET TERM ^;
CREATE PROCEDURE KVP_HIST_JOB
returns (JOB integer)
as
begin
  JOB = 7;
  suspend;
end
^
SET TERM ;^
 
SET TERM ^;
CREATE PROCEDURE KVP_SETZE
(A integer, B integer)
returns (C integer)
as
begin
  if (A=0) then A=null; if (B=0) then B=null; 
  C = coalesce(A, -1) + coalesce(B, -1);
end
^
SET TERM ;^
CREATE VIEW KV_V_KUNDE
(ID, NAME)
as select ID, NAME from KV_KUNDE;
 
SET TERM ^;
CREATE TRIGGER KV_KUNDE_BI FOR KV_KUNDE ACTIVE Before Insert or Update POSITION 0 AS
begin
  if (new.ID is null) then new.ID = gen_id(KV_KUNDE, 1);
  if ((new.NAME is not distinct from old.NAME)) then new.WERT = 0;
end
^
SET TERM ;^
 
 
SET TERM ^;
CREATE TRIGGER KV_KUNDE_AU FOR KV_KUNDE ACTIVE After Update or Delete POSITION 0 AS
declare variable w integer;
begin
  w = 1;
  w=null; 
  
end
^
SET TERM ;^
 
 
SET TERM ^;
CREATE TRIGGER KV_KUNDE_H$ FOR KV_KUNDE ACTIVE Before Update or Delete POSITION 0 AS
declare variable t integer;
declare variable j integer;
begin
  if (DELETING) then t=2; else if (INSERTING) then t=0; else
    if (new.NAME is distinct from old.NAME or new.WERT is distinct from old.WERT or new.AKTIV<>old.AKTIV or new.ORT is distinct from old.ORT) then t=1;
  if (t in (1,2)) then begin
    select * from KVP_HIST_JOB into j;
    if (j<>-1) then
      insert into H$KV_KUNDE(H$_ID,H$_TYP,H$_JOB,ID,NAME,WERT,AKTIV,ORT) values(gen_id(H$KV_KUNDE,1),:t,:j,old.ID,old.NAME,old.WERT,old.AKTIV,old.ORT);
  end
end
^
SET TERM ;^
 
 
SET TERM ^;
CREATE TRIGGER DBTR_ENDE ACTIVE ON DISCONNECT as
begin
  delete from KV_TEMP_LISTE;
end
^
SET TERM ;^
 
GRANT All ON KV_KUNDE TO PUBLIC;
GRANT All ON KV_POSTEN TO PUBLIC;
GRANT All ON KV_TEMP_LISTE TO PUBLIC;
GRANT All ON KV_TEMP_TR TO PUBLIC;
GRANT All ON KV_NEU TO PUBLIC;
GRANT EXECUTE ON PROCEDURE KVP_HIST_JOB TO PUBLIC;
GRANT EXECUTE ON PROCEDURE KVP_SETZE TO PUBLIC;
GRANT Select ON KV_KUNDE TO KV_LESER;
GRANT Select ON KV_POSTEN TO KV_LESER;
GRANT All ON KV_TEMP_LISTE TO KV_LESER;
GRANT Select ON KV_TEMP_TR TO KV_LESER;
GRANT Select ON KV_NEU TO KV_LESER;
GRANT EXECUTE ON PROCEDURE KVP_HIST_JOB TO KV_LESER;
GRANT EXECUTE ON PROCEDURE KVP_SETZE TO KV_LESER;
UPDATE KV_KUNDE SET WERT = WERT;
commit;
