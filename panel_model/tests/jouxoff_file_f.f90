! Reads an off-body point file record for record as the solver's Fortran runtime reads it and
! writes every record again to a second file; prints the counts and the status of a read past
! the last record.
!   jouxoff_file_f <in> <out> <isym> <infwadd>
program jouxoff_file_f
  implicit none
  character(len=256) :: fin, fout, arg
  integer :: isym, infwadd, noff, noffudf, nev, nint, nc, csflag, ncs1, ncs2, i, ios, extra
  integer :: ia(8), ib(3)
  real :: r4(4)

  call get_command_argument(1, fin)
  call get_command_argument(2, fout)
  call get_command_argument(3, arg)
  read (arg, *) isym
  call get_command_argument(4, arg)
  read (arg, *) infwadd
  open (11, file=trim(fin), form='unformatted', status='old', action='read')
  open (12, file=trim(fout), form='unformatted', status='replace')
  ncs1 = 0
  ncs2 = 0
  read (11) noff, noffudf
  write (12) noff, noffudf
  do i = 1, noff
    read (11) ib, r4(1:3)
    write (12) ib, r4(1:3)
  end do
  if (isym >= 1) then
    do i = 1, noffudf
      read (11) ib(1)
      write (12) ib(1)
    end do
  end if
  read (11) nev
  write (12) nev
  do i = 1, nev
    read (11) r4(1:3)
    write (12) r4(1:3)
  end do
  read (11) nint
  write (12) nint
  do i = 1, nint
    read (11) ia, r4(1:2), ib(1)
    write (12) ia, r4(1:2), ib(1)
  end do
  if (isym >= 1) then
    do i = 1, nint
      read (11) ib(1), r4(1)
      write (12) ib(1), r4(1)
    end do
  end if
  read (11) nc
  write (12) nc
  do i = 1, nc
    read (11) ib(1:2)
    write (12) ib(1:2)
  end do
  read (11) csflag
  write (12) csflag
  if (csflag > 0 .and. csflag == infwadd) then
    read (11) ncs1
    write (12) ncs1
    do i = 1, ncs1
      read (11) r4
      write (12) r4
    end do
    read (11) ncs2
    write (12) ncs2
    do i = 1, ncs2
      read (11) r4(1:3)
      write (12) r4(1:3)
    end do
  end if
  read (11, iostat=ios) extra
  close (11)
  close (12)
  print '(8(i0,1x),i0)', noff, noffudf, nev, nint, nc, csflag, ncs1, ncs2, ios
end program jouxoff_file_f
